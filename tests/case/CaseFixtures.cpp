#include "tests/case/CaseFixtures.h"

#include <sqlite3.h>

int RawSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return result;
}

CaseInfo FixtureInfo()
{
    CaseInfo info;
    info.title = "Break-in, north gate";
    info.examiner = "R. Vale";
    info.reference = "2026/0413";
    info.identity = "00112233445566778899aabbccddeeff";
    info.created = 1772600000;
    return info;
}

bool MakeFixtureCase(const std::string& path)
{
    CaseFile file;
    CaseBookmark door{0, 177260000000, -1, {1}, "Door opens", "", {}};
    CaseBookmark van{0, 177260010000, 177260020000, {0, 3}, "Van leaves", "Plate not readable", {"vehicle"}};
    return file.Create(path, FixtureInfo()) == kCaseOk &&
           file.AddSource(CaseSource{"/evidence/rec.kvr", 1000, std::string(64, 'a')}) == kCaseOk &&
           file.AddSource(CaseSource{"/evidence/rec.idx", 200, std::string(64, 'b')}) == kCaseOk &&
           file.AddBookmark(&door) == kCaseOk && file.AddBookmark(&van) == kCaseOk &&
           file.AddOutput(CaseOutput{"snapshot", "/evidence/door.png", 300, std::string(64, 'c')}) == kCaseOk;
}

int64_t RawLogCount(const std::string& path)
{
    sqlite3* db = nullptr;
    int64_t count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM log", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}
