#include "store/CacheDatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "store/SqliteCalls.h"
#include "store/SqliteStatement.h"

namespace {

// "KVRC" in the file's header: this program's cache, whatever the file is called.
constexpr int64_t kApplicationId = 0x4B565243;
constexpr int64_t kLayoutVersion = 1;
// Another process's write holds a call up this long at most before the call gives up.
constexpr int kBusyTimeoutMs = 200;

// `bytes` and `used` stand before `data` so that summing and trimming read no blob.
const char* const kLayoutSql =
    "CREATE TABLE IF NOT EXISTS blobs(kind TEXT NOT NULL, key TEXT NOT NULL, bytes INTEGER NOT NULL,"
    " used INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(kind, key));"
    "CREATE INDEX IF NOT EXISTS blobs_by_use ON blobs(used);";

// Everything in the file that is not of the layout above.
const char* const kStrangersSql =
    "SELECT COUNT(*) FROM sqlite_master WHERE name NOT IN ('blobs', 'blobs_by_use', 'sqlite_autoindex_blobs_1')";

// Keeps the blobs used last while their sum stays within ?1, removes the rest.
const char* const kTrimSql =
    "DELETE FROM blobs WHERE rowid IN (SELECT rowid FROM (SELECT rowid, SUM(bytes) OVER"
    " (ORDER BY used DESC, rowid DESC ROWS UNBOUNDED PRECEDING) AS kept FROM blobs) WHERE kept > ?1)";

bool IsDamage(int result)
{
    return result == SQLITE_CORRUPT || result == SQLITE_NOTADB;
}

bool IsLocked(int result)
{
    return result == SQLITE_BUSY || result == SQLITE_LOCKED;
}

// "ok", or the first fault the check found.
int QuickCheck(sqlite3* db, std::string* verdict)
{
    SqliteStatement statement(db, "PRAGMA quick_check");
    *verdict = statement.Step() ? statement.Text(0) : std::string();
    return statement.Result();
}

int TrimBlobs(sqlite3* db, int64_t limit)
{
    SqliteStatement statement(db, kTrimSql);
    statement.BindInteger(1, limit);
    statement.Step();
    return statement.Result();
}

int StoreBlob(sqlite3* db, const std::string& kind, const std::string& key, const uint8_t* data, size_t length)
{
    SqliteStatement statement(db,
                              "INSERT OR REPLACE INTO blobs(kind, key, bytes, used, data)"
                              " VALUES(?1, ?2, ?3, (SELECT COALESCE(MAX(used), 0) + 1 FROM blobs), ?4)");
    statement.BindText(1, kind);
    statement.BindText(2, key);
    statement.BindInteger(3, static_cast<int64_t>(length));
    statement.BindBlob(4, data, length);
    statement.Step();
    return statement.Result();
}

int DeleteBlob(sqlite3* db, const std::string& kind, const std::string& key)
{
    SqliteStatement statement(db, "DELETE FROM blobs WHERE kind = ?1 AND key = ?2");
    statement.BindText(1, kind);
    statement.BindText(2, key);
    statement.Step();
    return statement.Result();
}

int ReadBlob(sqlite3* db, const std::string& kind, const std::string& key, std::vector<uint8_t>* data, bool* found)
{
    SqliteStatement statement(db, "SELECT data FROM blobs WHERE kind = ?1 AND key = ?2");
    statement.BindText(1, kind);
    statement.BindText(2, key);
    *found = statement.Step();
    if (!*found) {
        return statement.Result();
    }
    const uint8_t* bytes = statement.Blob(0);
    const size_t length = statement.BlobBytes(0);
    if (bytes == nullptr && length > 0) {
        *found = false;
        return SQLITE_NOMEM;
    }
    try {
        data->assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        *found = false;
        return SQLITE_NOMEM;
    }
    return SQLITE_OK;
}

// Later than every other use, also those of another process sharing the file.
int MarkUsed(sqlite3* db, const std::string& kind, const std::string& key)
{
    SqliteStatement statement(db,
                              "UPDATE blobs SET used = (SELECT MAX(used) + 1 FROM blobs) WHERE kind = ?1 AND key = ?2");
    statement.BindText(1, kind);
    statement.BindText(2, key);
    statement.Step();
    return statement.Result();
}

// The name beside `file` that it is moved to: stamped with the time, never one already taken.
std::string AsideName(const std::string& file)
{
    const std::string stamped = file + ".set-aside-" + std::to_string(static_cast<int64_t>(time(nullptr)));
    std::string aside = stamped;
    for (int n = 2; access(aside.c_str(), F_OK) == 0; ++n) {
        aside = stamped + "-" + std::to_string(n);
    }
    return aside;
}

// Moves the file and SQLite's files beside it to `aside`; 0 or the errno of the file's move.
int MoveAside(const std::string& file, const std::string& aside)
{
    if (rename(file.c_str(), aside.c_str()) != 0) {
        return errno;
    }
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        rename((file + companion).c_str(), (aside + companion).c_str());
    }
    return 0;
}

std::string ErrorText(sqlite3* db, int result)
{
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
}

}  // namespace

CacheDatabase::~CacheDatabase()
{
    std::lock_guard<std::mutex> lock(mutex);
    CloseDatabase();
}

std::string CacheDatabase::DefaultPath()
{
    const char* cache = getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return std::string(cache) + "/kvrplayer/cache.sqlite";
    }
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.cache/kvrplayer/cache.sqlite";
    }
    return std::string();
}

int32_t CacheDatabase::Open(const std::string& wanted)
{
    std::lock_guard<std::mutex> lock(mutex);
    CloseDatabase();
    problem.clear();
    path = wanted.empty() ? DefaultPath() : wanted;
    if (path.empty()) {
        problem = "The cache has no place, as neither XDG_CACHE_HOME nor HOME is set, and the program "
                  "works without a cache this run.";
        DebugOutputString(problem.c_str());
        return kCacheUnavailable;
    }
    const std::string folder = FolderOf(path);
    const int folderError = MakeFolders(folder);
    if (folderError != 0) {
        return SetAside("cannot be kept, as its folder cannot be made (" + std::string(strerror(folderError)) + ")",
                        false);
    }
    // SQLite writes its journal beside the file: a folder it cannot write fails only at the first
    // write, with a less telling complaint.
    if (access(folder.c_str(), W_OK) != 0) {
        return SetAside("cannot be written, as its folder cannot (" + std::string(strerror(errno)) + ")", false);
    }
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) {
        return SetAside("cannot be written (" + std::string(strerror(errno)) + ")", false);
    }
    const int opened =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        return RefuseOpening(opened);
    }
    // Opened read-only all the same: a read-only disk, or rights the checks above cannot see.
    if (sqlite3_db_readonly(db, "main") == 1) {
        return SetAside("cannot be written (read-only)", false);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The file may come from anywhere: what it holds never runs functions or rewrites the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return CheckAndLayOut();
}

int32_t CacheDatabase::CheckAndLayOut()
{
    int64_t applicationId = 0;
    int64_t layout = 0;
    int64_t strangers = 0;
    int result = ReadInteger(db, "PRAGMA application_id", &applicationId);
    if (result == SQLITE_OK) {
        result = ReadInteger(db, "PRAGMA user_version", &layout);
    }
    if (result == SQLITE_OK) {
        result = ReadInteger(db, kStrangersSql, &strangers);
    }
    if (result != SQLITE_OK) {
        return RefuseOpening(result);
    }
    if (applicationId != 0 && applicationId != kApplicationId) {
        char owner[64];
        snprintf(owner, sizeof owner, "belongs to another program (application id 0x%08" PRIX64 ")",
                 static_cast<uint64_t>(applicationId) & 0xFFFFFFFFu);
        return SetAside(owner, true);
    }
    if (applicationId == kApplicationId && layout > kLayoutVersion) {
        return SetAside("has layout " + std::to_string(layout) + ", newer than this program's " +
                            std::to_string(kLayoutVersion),
                        true);
    }
    // An unmarked file is taken only while it holds nothing of another program's; a marked one
    // with more than its table would run another's triggers on every call.
    if (strangers > 0) {
        return SetAside("belongs to another program (it holds tables or triggers of its own)", true);
    }
    std::string verdict;
    result = QuickCheck(db, &verdict);
    if (result != SQLITE_OK) {
        return RefuseOpening(result);
    }
    if (verdict != "ok") {
        return SetAside("is damaged (" + verdict + ")", true);
    }
    // The first write: it finds out whether another process holds the file and whether the disk
    // takes writes, before any caller counts on the cache.
    result = InTransaction(db, [this, applicationId, layout] {
        int laid = Execute(db, kLayoutSql);
        if (laid == SQLITE_OK && applicationId != kApplicationId) {
            laid = Execute(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
        }
        if (laid == SQLITE_OK && layout != kLayoutVersion) {
            laid = Execute(db, ("PRAGMA user_version = " + std::to_string(kLayoutVersion)).c_str());
        }
        return laid;
    });
    if (result != SQLITE_OK) {
        return RefuseOpening(result);
    }
    // Readers need not wait for a writer, and a commit need not reach the disk at once: what a
    // crash loses is only made again. Where the file system cannot, the journal stays as it was.
    Execute(db, "PRAGMA journal_mode = WAL");
    Execute(db, "PRAGMA synchronous = NORMAL");
    // A table of this program's name and mark but not of its columns was changed from outside.
    std::string missing;
    {
        SqliteStatement columns(db, "SELECT kind, key, bytes, used, data FROM blobs LIMIT 0");
        columns.Step();
        if (columns.Result() != SQLITE_OK) {
            missing = ErrorText(db, columns.Result());
        }
    }
    return missing.empty() ? kCacheOk : SetAside("is damaged (" + missing + ")", true);
}

int32_t CacheDatabase::RefuseOpening(int result)
{
    if (result == SQLITE_NOTADB) {
        return SetAside("is not a database", true);
    }
    if (result == SQLITE_CORRUPT) {
        return SetAside("is damaged (" + ErrorText(db, result) + ")", true);
    }
    if (IsLocked(result)) {
        return SetAside("is locked by another process", false);
    }
    if (result == SQLITE_READONLY) {
        return SetAside("cannot be written (" + ErrorText(db, result) + ")", false);
    }
    return SetAside("cannot be opened (" + ErrorText(db, result) + ")", false);
}

int32_t CacheDatabase::Outcome(int result)
{
    if (result == SQLITE_OK) {
        return kCacheOk;
    }
    if (IsDamage(result)) {
        return SetAside("went bad while in use (" + ErrorText(db, result) + ")", true);
    }
    return kCacheFailed;
}

int32_t CacheDatabase::SetAside(const std::string& why, bool renameFile)
{
    CloseDatabase();
    std::string fate;
    if (renameFile) {
        const std::string aside = AsideName(path);
        const int moveError = MoveAside(path, aside);
        fate = moveError == 0 ? "; it was moved to " + aside
                              : "; it could not be moved aside (" + std::string(strerror(moveError)) + ")";
    } else if (access(path.c_str(), F_OK) == 0) {
        fate = "; it is left as it is";
    }
    problem = "The cache " + path + " " + why + fate + ", and the program works without a cache this run.";
    DebugOutputString(problem.c_str());
    return kCacheUnavailable;
}

void CacheDatabase::CloseDatabase()
{
    // Statements are finalized where they are made; one still alive would only defer the close.
    sqlite3_close_v2(db);
    db = nullptr;
}

void CacheDatabase::Close()
{
    std::lock_guard<std::mutex> lock(mutex);
    CloseDatabase();
    problem.clear();
}

bool CacheDatabase::Available()
{
    std::lock_guard<std::mutex> lock(mutex);
    return db != nullptr;
}

std::string CacheDatabase::Problem()
{
    std::lock_guard<std::mutex> lock(mutex);
    return problem;
}

std::string CacheDatabase::Path()
{
    std::lock_guard<std::mutex> lock(mutex);
    return path;
}

int32_t CacheDatabase::Get(const std::string& kind, const std::string& key, std::vector<uint8_t>* data)
{
    if (data == nullptr) {
        return kCacheFailed;
    }
    data->clear();
    std::lock_guard<std::mutex> lock(mutex);
    if (db == nullptr) {
        return kCacheUnavailable;
    }
    bool found = false;
    const int read = ReadBlob(db, kind, key, data, &found);
    if (read != SQLITE_OK) {
        data->clear();
        return Outcome(read);
    }
    if (!found) {
        return kCacheNotFound;
    }
    // Another process writing at this moment only keeps this use from counting.
    const int marked = MarkUsed(db, kind, key);
    if (IsDamage(marked)) {
        data->clear();
        return Outcome(marked);
    }
    return kCacheOk;
}

int32_t CacheDatabase::Put(const std::string& kind, const std::string& key, const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (db == nullptr) {
        return kCacheUnavailable;
    }
    if (data == nullptr && length > 0) {
        return kCacheFailed;
    }
    if (length > static_cast<uint64_t>(limit)) {
        const int32_t removed = Outcome(DeleteBlob(db, kind, key));
        return removed == kCacheUnavailable ? kCacheUnavailable : kCacheFailed;
    }
    const int64_t kept = limit;
    return Outcome(InTransaction(db, [this, &kind, &key, data, length, kept] {
        const int stored = StoreBlob(db, kind, key, data, length);
        return stored == SQLITE_OK ? TrimBlobs(db, kept) : stored;
    }));
}

int32_t CacheDatabase::Remove(const std::string& kind, const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (db == nullptr) {
        return kCacheUnavailable;
    }
    return Outcome(DeleteBlob(db, kind, key));
}

int32_t CacheDatabase::Clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (db == nullptr) {
        return kCacheUnavailable;
    }
    const int32_t cleared = Outcome(Execute(db, "DELETE FROM blobs"));
    if (cleared != kCacheOk) {
        return cleared;
    }
    // Gives the space back to the disk; a reader in another process only defers that.
    const int vacuumed = Execute(db, "VACUUM");
    return IsDamage(vacuumed) ? Outcome(vacuumed) : kCacheOk;
}

void CacheDatabase::SetLimit(int64_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    limit = bytes < 0 ? 0 : bytes;
    if (db != nullptr) {
        Outcome(TrimBlobs(db, limit));
    }
}

int64_t CacheDatabase::Limit()
{
    std::lock_guard<std::mutex> lock(mutex);
    return limit;
}

int64_t CacheDatabase::Bytes()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (db == nullptr) {
        return 0;
    }
    int64_t bytes = 0;
    const int result = ReadInteger(db, "SELECT COALESCE(SUM(bytes), 0) FROM blobs", &bytes);
    return Outcome(result) == kCacheOk ? bytes : 0;
}
