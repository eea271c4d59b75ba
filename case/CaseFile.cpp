/*
 * Keeps a case in an SQLite file: its fields, the recordings opened, bookmarks, produced outputs
 * and a log whose entries are chained by hash. Create makes the file exclusively and, in one
 * transaction, lays out the schema, application id and layout version, the info row and the first
 * log entry. Open takes only a regular, non-empty file, and CheckOpened then proves it is this
 * layout and whole; any refusal closes it again and leaves the reason in problem. Each write
 * method asks CanWrite, runs its change together with a matching log entry through InTransaction,
 * and turns the SQLite result into a kCase code with CodeOf. CheckChain rereads the log and lists
 * the entries whose number, link or hash do not fit.
 */
#include "case/CaseFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "case/CaseLogText.h"
#include "platform/Folders.h"
#include "store/SqliteCalls.h"
#include "store/SqliteStatement.h"

namespace {

// "KVRK" in the file's header: a case file, whatever it is called.
constexpr int64_t kApplicationId = 0x4B56524B;
// Stored as user_version; CheckOpened refuses a file with a higher one as newer and one with a
// lower one as damaged.
constexpr int64_t kLayoutVersion = 1;
// How long SQLite waits on a lock held by another connection before a call fails as busy.
constexpr int kBusyTimeoutMs = 1000;
// The previous hash of log entry 1, both when it is appended and when CheckChain checks it.
const char kNoHash[] = "0000000000000000000000000000000000000000000000000000000000000000";

// The bookmark columns every statement names, in this order from its first parameter, or from
// its second column after the id.
#define KVR_BOOKMARK_COLUMNS "first, last, channels, title, note, tags"

// Bookmark ids are never given twice (AUTOINCREMENT), so that the log names one bookmark by one id.
const char* const kLayoutSql =
    "CREATE TABLE info(id INTEGER PRIMARY KEY CHECK(id = 1), title TEXT NOT NULL, examiner TEXT NOT NULL,"
    " reference TEXT NOT NULL, identity TEXT NOT NULL, created INTEGER NOT NULL);"
    "CREATE TABLE sources(id INTEGER PRIMARY KEY, path TEXT NOT NULL, size INTEGER NOT NULL, sha256 TEXT NOT NULL);"
    "CREATE TABLE bookmarks(id INTEGER PRIMARY KEY AUTOINCREMENT, first INTEGER NOT NULL, last INTEGER NOT NULL,"
    " channels TEXT NOT NULL, title TEXT NOT NULL, note TEXT NOT NULL, tags TEXT NOT NULL);"
    "CREATE TABLE outputs(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, path TEXT NOT NULL, size INTEGER NOT NULL,"
    " sha256 TEXT NOT NULL);"
    "CREATE TABLE log(id INTEGER PRIMARY KEY, time INTEGER NOT NULL, user TEXT NOT NULL, action TEXT NOT NULL,"
    " detail TEXT NOT NULL, previous TEXT NOT NULL, hash TEXT NOT NULL);"
    // A guard against this program's own mistakes and careless tools; the chain shows the rest.
    "CREATE TRIGGER log_never_changed BEFORE UPDATE ON log BEGIN SELECT RAISE(ABORT, 'the log is never changed'); END;"
    "CREATE TRIGGER log_never_cut BEFORE DELETE ON log BEGIN SELECT RAISE(ABORT, 'the log is never cut'); END;";

// Every column each table must have, read once at opening: a table of the right name but not of
// these columns was changed from outside.
const char* const kColumnChecks[] = {
    "SELECT title, examiner, reference, identity, created FROM info WHERE id = 1",
    "SELECT id, path, size, sha256 FROM sources LIMIT 0",
    "SELECT id, " KVR_BOOKMARK_COLUMNS " FROM bookmarks LIMIT 0",
    "SELECT id, kind, path, size, sha256 FROM outputs LIMIT 0",
    "SELECT id, time, user, action, detail, previous, hash FROM log LIMIT 0",
};

// Anything in the file beyond the layout: another program's tables, or triggers that would run
// on this program's writes.
const char* const kStrangersSql =
    "SELECT COUNT(*) FROM sqlite_master WHERE name NOT IN ('info', 'sources', 'bookmarks', 'outputs', 'log',"
    " 'log_never_changed', 'log_never_cut', 'sqlite_sequence')";

// The only kinds AddOutput accepts; the kind is also the action of the log entry it writes.
const char* const kOutputKinds[] = {"snapshot", "export", "report", "report-picture"};

// OK passes, a corrupt file or one that is not a database counts as damage, and every other result
// (busy, I/O, constraint) is a plain failure.
int32_t CodeOf(int result)
{
    if (result == SQLITE_OK) {
        return kCaseOk;
    }
    return result == SQLITE_CORRUPT || result == SQLITE_NOTADB ? kCaseDamaged : kCaseFailed;
}

// Comma-separated without spaces, for example {2, 5, 11} gives "2,5,11"; no channels give an empty
// text, which SplitChannels reads back as no channels.
std::string JoinChannels(const std::vector<int32_t>& channels)
{
    std::string text;
    for (const int32_t channel : channels) {
        text += (text.empty() ? "" : ",") + std::to_string(channel);
    }
    return text;
}

// False when the text is no list of channel numbers.
bool SplitChannels(const std::string& text, std::vector<int32_t>* channels)
{
    channels->clear();
    int64_t number = -1;
    // The loop runs one past the end, so the last number is closed as if a comma followed it.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            // An empty field (a leading, doubled or trailing comma) fails; only a wholly empty
            // text passes, with no channels.
            if (number < 0) {
                return text.empty();
            }
            channels->push_back(static_cast<int32_t>(number));
            number = -1;
        } else if (text[i] >= '0' && text[i] <= '9') {
            number = (number < 0 ? 0 : number * 10) + (text[i] - '0');
            // Checked at each digit, so the int64 sum stops long before it could overflow;
            // "2147483648" fails on its last digit.
            if (number > INT32_MAX) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Tags are kept one a line: a tag is never empty and holds no line break.
std::string JoinTags(const std::vector<std::string>& tags)
{
    std::string text;
    for (size_t i = 0; i < tags.size(); ++i) {
        text += (i == 0 ? "" : "\n") + tags[i];
    }
    return text;
}

std::vector<std::string> SplitTags(const std::string& text)
{
    std::vector<std::string> tags;
    size_t start = 0;
    // Empty text gives no tags rather than one empty tag; otherwise each line is a tag, "a\nb"
    // giving {"a", "b"}, and start passing the end stops the loop.
    while (!text.empty() && start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        tags.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tags;
}

// The bookmark as it is kept (its cameras in order, once each), or false when it cannot be one.
bool Normalized(const CaseBookmark& bookmark, CaseBookmark* kept)
{
    // A title is required and first may not be negative; last is either -1, for no end, or at
    // least first, and anything below -1 is refused.
    if (bookmark.title.empty() || bookmark.first < 0 || (bookmark.last >= 0 && bookmark.last < bookmark.first) ||
        bookmark.last < -1) {
        return false;
    }
    for (const int32_t channel : bookmark.channels) {
        if (channel < 0) {
            return false;
        }
    }
    for (const std::string& tag : bookmark.tags) {
        if (tag.empty() || tag.find('\n') != std::string::npos) {
            return false;
        }
    }
    *kept = bookmark;
    // Kept sorted and once each, so {5, 2, 5} is stored as {2, 5}.
    std::sort(kept->channels.begin(), kept->channels.end());
    kept->channels.erase(std::unique(kept->channels.begin(), kept->channels.end()), kept->channels.end());
    return true;
}

// The new entry's id is one past the last id (1 in an empty log), and its previous hash is the
// last entry's hash, or kNoHash. It is called inside the caller's transaction, so the entry is
// written with the change it records.
int AppendLog(sqlite3* db, const std::string& action, const std::string& detail)
{
    CaseLogEntry entry;
    entry.previousHash = kNoHash;
    {
        SqliteStatement last(db, "SELECT id, hash FROM log ORDER BY id DESC LIMIT 1");
        if (last.Step()) {
            entry.id = last.Integer(0);
            entry.previousHash = last.Text(1);
        }
        // No row is not an error; only a failed read stops before the insert.
        if (last.Result() != SQLITE_OK) {
            return last.Result();
        }
    }
    entry.id += 1;
    entry.time = static_cast<int64_t>(::time(nullptr));
    entry.user = CaseUserName();
    entry.action = action;
    entry.detail = detail;
    // The hash is taken once every other field is set, the previous hash included, so it covers
    // the whole entry.
    entry.hash = CaseLogEntryHash(entry);
    SqliteStatement insert(db,
                           "INSERT INTO log(id, time, user, action, detail, previous, hash) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.BindInteger(1, entry.id);
    insert.BindInteger(2, entry.time);
    insert.BindText(3, entry.user);
    insert.BindText(4, entry.action);
    insert.BindText(5, entry.detail);
    insert.BindText(6, entry.previousHash);
    insert.BindText(7, entry.hash);
    insert.Step();
    return insert.Result();
}

// A bookmark bound to ?1 .. ?6 of a statement naming KVR_BOOKMARK_COLUMNS in that order. The
// texts bound are held here: the row must outlive the statement.
struct BookmarkRow {
    explicit BookmarkRow(const CaseBookmark& bookmark)
        : bookmark(bookmark), channels(JoinChannels(bookmark.channels)), tags(JoinTags(bookmark.tags))
    {
    }

    void Bind(SqliteStatement& statement) const
    {
        statement.BindInteger(1, bookmark.first);
        statement.BindInteger(2, bookmark.last);
        statement.BindText(3, channels);
        statement.BindText(4, bookmark.title);
        statement.BindText(5, bookmark.note);
        statement.BindText(6, tags);
    }

    // Held by reference, so the CaseBookmark must outlive the row; its title and note are bound
    // straight from it.
    const CaseBookmark& bookmark;
    const std::string channels;
    const std::string tags;
};

// Reads "id, " KVR_BOOKMARK_COLUMNS from the statement's row; false when its cameras are no list.
bool ReadBookmarkRow(const SqliteStatement& statement, CaseBookmark* bookmark)
{
    // Every field is filled even when the channel text fails to parse; both callers then throw the
    // bookmark away.
    bookmark->id = statement.Integer(0);
    bookmark->first = statement.Integer(1);
    bookmark->last = statement.Integer(2);
    bookmark->title = statement.Text(4);
    bookmark->note = statement.Text(5);
    bookmark->tags = SplitTags(statement.Text(6));
    return SplitChannels(statement.Text(3), &bookmark->channels);
}

// found tells a missing row from a failed read; an unreadable channel list is reported as
// SQLITE_CORRUPT, which CodeOf turns into kCaseDamaged.
int ReadBookmark(sqlite3* db, int64_t id, CaseBookmark* bookmark, bool* found)
{
    SqliteStatement statement(db, "SELECT id, " KVR_BOOKMARK_COLUMNS " FROM bookmarks WHERE id = ?1");
    statement.BindInteger(1, id);
    *found = statement.Step();
    if (*found && !ReadBookmarkRow(statement, bookmark)) {
        return SQLITE_CORRUPT;
    }
    return statement.Result();
}

std::string ErrorText(sqlite3* db, int result)
{
    // The connection's own message when there is one, as sqlite3_open_v2 can leave a handle
    // holding the reason; otherwise the general text of the code.
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
}

}  // namespace

CaseFile::~CaseFile()
{
    Close();
}

void CaseFile::Close()
{
    // sqlite3_close_v2 does nothing on a null handle, so Close can run on a case that is not open,
    // as Create, Open and the destructor all do.
    sqlite3_close_v2(db);
    db = nullptr;
}

int32_t CaseFile::Create(const std::string& wanted, const CaseInfo& info)
{
    Close();
    path = wanted;
    problem.clear();
    writable = true;
    // This gives the clear refusal early; the O_EXCL open below is what settles two makers at
    // once.
    if (access(path.c_str(), F_OK) == 0) {
        problem = path + " is there already, and a case is never made over a file.";
        return kCaseExists;
    }
    const int folderError = MakeFolders(FolderOf(path));
    if (folderError != 0) {
        problem = path + " cannot be made, as its folder cannot (" + strerror(folderError) + ").";
        return kCaseCannotOpen;
    }
    // Made here, and only when no file is there: two programs making the same case do not both win.
    const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made < 0) {
        const int error = errno;
        problem = error == EEXIST ? path + " is there already, and a case is never made over a file."
                                  : path + " cannot be made (" + strerror(error) + ").";
        return error == EEXIST ? kCaseExists : kCaseCannotOpen;
    }
    close(made);
    // Without SQLITE_OPEN_CREATE this open relies on the empty file just made, and SQLite lays its
    // database into it on the first write.
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        result = InTransaction(db, [this, &info] {
            int laid = Execute(db, kLayoutSql);
            if (laid == SQLITE_OK) {
                laid = Execute(db, ("PRAGMA application_id = " + std::to_string(kApplicationId) +
                                    "; PRAGMA user_version = " + std::to_string(kLayoutVersion))
                                       .c_str());
            }
            if (laid == SQLITE_OK) {
                SqliteStatement insert(db,
                                       "INSERT INTO info(id, title, examiner, reference, identity, created)"
                                       " VALUES(1, ?1, ?2, ?3, ?4, ?5)");
                insert.BindText(1, info.title);
                insert.BindText(2, info.examiner);
                insert.BindText(3, info.reference);
                insert.BindText(4, info.identity);
                // A created time of 0 means now.
                insert.BindInteger(5, info.created != 0 ? info.created : static_cast<int64_t>(::time(nullptr)));
                insert.Step();
                laid = insert.Result();
            }
            return laid == SQLITE_OK ? AppendLog(db, "case made", CaseInfoDetail(info) + "; identity " + info.identity)
                                     : laid;
        });
    }
    // On any failure the half-made file and its rollback journal are removed, so that trying again
    // does not meet kCaseExists.
    if (result != SQLITE_OK) {
        problem = path + " cannot be made (" + ErrorText(db, result) + ").";
        Close();
        unlink(path.c_str());
        unlink((path + "-journal").c_str());
        return kCaseCannotOpen;
    }
    return kCaseOk;
}

int32_t CaseFile::Open(const std::string& wanted, bool forWriting)
{
    Close();
    path = wanted;
    problem.clear();
    writable = forWriting;
    struct stat status {};
    // A missing path, or one that cannot be reached, is kCaseCannotOpen, not kCaseForeign.
    if (stat(path.c_str(), &status) != 0) {
        problem = path + " cannot be opened (" + strerror(errno) + ").";
        return kCaseCannotOpen;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = path + " is not a case file (not a file).";
        return kCaseForeign;
    }
    // SQLite takes an empty file for an empty database, which a write would make one of its own.
    if (status.st_size == 0) {
        problem = path + " is not a case file (it is empty).";
        return kCaseForeign;
    }
    const int flags = forWriting ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    int result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (result != SQLITE_OK) {
        problem = path + " cannot be opened (" + ErrorText(db, result) + ").";
        Close();
        return kCaseCannotOpen;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The file may come from anywhere: what it holds never runs functions or rewrites the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // A failed check closes the database, so a refused file leaves the CaseFile not open, with the
    // reason in problem.
    const int32_t checked = CheckOpened();
    if (checked != kCaseOk) {
        Close();
    }
    return checked;
}

int32_t CaseFile::CheckOpened()
{
    int64_t applicationId = 0;
    // This is the first read of the file, so a file that is not a database shows up here as
    // SQLITE_NOTADB.
    int result = ReadInteger(db, "PRAGMA application_id", &applicationId);
    if (result == SQLITE_NOTADB) {
        problem = path + " is not a case file.";
        return kCaseForeign;
    }
    if (result != SQLITE_OK) {
        return Refuse(result);
    }
    if (applicationId != kApplicationId) {
        problem = path + " is not a case file (another program's database).";
        return kCaseForeign;
    }
    int64_t layout = 0;
    result = ReadInteger(db, "PRAGMA user_version", &layout);
    if (result != SQLITE_OK) {
        return Refuse(result);
    }
    // A higher layout is refused even for reading, because its columns may mean something else.
    if (layout > kLayoutVersion) {
        problem = path + " was made by a newer version of the program (layout " + std::to_string(layout) +
                  "; this one reads " + std::to_string(kLayoutVersion) + ").";
        return kCaseNewer;
    }
    // A matching application id with a lower version, such as 0, means the version was never set:
    // damage, not another program's file.
    if (layout < kLayoutVersion) {
        problem = path + " is a damaged case file (it has no layout version).";
        return kCaseDamaged;
    }
    std::string verdict;
    {
        // integrity_check(1) stops at the first problem and answers "ok" when there is none; the
        // first message becomes the reason.
        SqliteStatement check(db, "PRAGMA integrity_check(1)");
        verdict = check.Step() ? check.Text(0) : std::string();
        result = check.Result();
    }
    if (result != SQLITE_OK) {
        return Refuse(result);
    }
    if (verdict != "ok") {
        problem = path + " is a damaged case file (" + verdict + ").";
        return kCaseDamaged;
    }
    int64_t strangers = 0;
    result = ReadInteger(db, kStrangersSql, &strangers);
    if (result != SQLITE_OK) {
        return Refuse(result);
    }
    if (strangers > 0) {
        problem = path + " is a damaged case file (it holds tables or triggers that are not its own).";
        return kCaseDamaged;
    }
    for (const char* sql : kColumnChecks) {
        SqliteStatement columns(db, sql);
        const bool row = columns.Step();
        if (columns.Result() != SQLITE_OK) {
            problem = path + " is a damaged case file (" + ErrorText(db, columns.Result()) + ").";
            return kCaseDamaged;
        }
        // Only the info check needs its row; the others select LIMIT 0 and prove only that the
        // columns are there.
        if (sql == kColumnChecks[0] && !row) {
            problem = path + " is a damaged case file (its fields are missing).";
            return kCaseDamaged;
        }
    }
    return kCaseOk;
}

// Not a database, damaged, or a read that simply failed, each with its own message.
int32_t CaseFile::Refuse(int result)
{
    if (result == SQLITE_NOTADB) {
        problem = path + " is not a case file.";
        return kCaseForeign;
    }
    if (result == SQLITE_CORRUPT) {
        problem = path + " is a damaged case file (" + ErrorText(db, result) + ").";
        return kCaseDamaged;
    }
    problem = path + " cannot be read (" + ErrorText(db, result) + ").";
    return kCaseCannotOpen;
}

int32_t CaseFile::CanWrite() const
{
    // An open, read-only case gives kCaseReadOnly, so every write method refuses before touching
    // SQLite.
    return db == nullptr ? kCaseNotOpen : writable ? kCaseOk : kCaseReadOnly;
}

int32_t CaseFile::Info(CaseInfo* info)
{
    if (db == nullptr) {
        return kCaseNotOpen;
    }
    SqliteStatement statement(db, "SELECT title, examiner, reference, identity, created FROM info WHERE id = 1");
    if (statement.Step()) {
        info->title = statement.Text(0);
        info->examiner = statement.Text(1);
        info->reference = statement.Text(2);
        info->identity = statement.Text(3);
        info->created = statement.Integer(4);
        return kCaseOk;
    }
    // No row with a good result means the single info row is gone, which is damage.
    return statement.Result() == SQLITE_OK ? kCaseDamaged : CodeOf(statement.Result());
}

int32_t CaseFile::SetInfo(const CaseInfo& info)
{
    const int32_t can = CanWrite();
    if (can != kCaseOk) {
        return can;
    }
    // Only title, examiner and reference change here; identity and created stay as Create set
    // them.
    return CodeOf(InTransaction(db, [this, &info] {
        SqliteStatement update(db, "UPDATE info SET title = ?1, examiner = ?2, reference = ?3 WHERE id = 1");
        update.BindText(1, info.title);
        update.BindText(2, info.examiner);
        update.BindText(3, info.reference);
        update.Step();
        return update.Result() == SQLITE_OK ? AppendLog(db, "fields changed", CaseInfoDetail(info)) : update.Result();
    }));
}

int32_t CaseFile::AddSource(const CaseSource& source)
{
    const int32_t can = CanWrite();
    if (can != kCaseOk) {
        return can;
    }
    return CodeOf(InTransaction(db, [this, &source] {
        SqliteStatement insert(db, "INSERT INTO sources(path, size, sha256) VALUES(?1, ?2, ?3)");
        insert.BindText(1, source.path);
        insert.BindInteger(2, source.size);
        insert.BindText(3, source.sha256);
        insert.Step();
        return insert.Result() == SQLITE_OK ? AppendLog(db, "recording opened", CaseSourceDetail(source))
                                            : insert.Result();
    }));
}

int32_t CaseFile::Sources(std::vector<CaseSource>* sources)
{
    sources->clear();
    if (db == nullptr) {
        return kCaseNotOpen;
    }
    // Listed in id order.
    SqliteStatement statement(db, "SELECT path, size, sha256 FROM sources ORDER BY id");
    while (statement.Step()) {
        sources->push_back(CaseSource{statement.Text(0), statement.Integer(1), statement.Text(2)});
    }
    return CodeOf(statement.Result());
}

int32_t CaseFile::AddBookmark(CaseBookmark* bookmark)
{
    const int32_t can = CanWrite();
    if (can != kCaseOk) {
        return can;
    }
    CaseBookmark kept;
    if (!Normalized(*bookmark, &kept)) {
        return kCaseBadInput;
    }
    // kept is filled inside the transaction and only copied out below when it succeeds.
    const int result = InTransaction(db, [this, &kept] {
        const BookmarkRow row(kept);
        SqliteStatement insert(db, "INSERT INTO bookmarks(" KVR_BOOKMARK_COLUMNS ") VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        row.Bind(insert);
        insert.Step();
        if (insert.Result() != SQLITE_OK) {
            return insert.Result();
        }
        // The AUTOINCREMENT id, which the log detail then names.
        kept.id = sqlite3_last_insert_rowid(db);
        return AppendLog(db, "bookmark added", CaseBookmarkDetail(kept));
    });
    // On failure the caller's bookmark stays as it was, its id included.
    if (result == SQLITE_OK) {
        *bookmark = kept;
    }
    return CodeOf(result);
}

int32_t CaseFile::ChangeBookmark(const CaseBookmark& bookmark)
{
    const int32_t can = CanWrite();
    if (can != kCaseOk) {
        return can;
    }
    CaseBookmark kept;
    if (!Normalized(bookmark, &kept)) {
        return kCaseBadInput;
    }
    bool found = true;
    const int result = InTransaction(db, [this, &kept, &found] {
        const BookmarkRow row(kept);
        SqliteStatement update(db,
                               "UPDATE bookmarks SET (" KVR_BOOKMARK_COLUMNS ") = (?1, ?2, ?3, ?4, ?5, ?6) WHERE id = ?7");
        row.Bind(update);
        update.BindInteger(7, kept.id);
        update.Step();
        if (update.Result() != SQLITE_OK) {
            return update.Result();
        }
        // sqlite3_changes counts the rows the UPDATE touched; 0 means no bookmark has this id.
        found = sqlite3_changes(db) > 0;
        // Nothing to log, and nothing written: the transaction ends without a change.
        return found ? AppendLog(db, "bookmark changed", CaseBookmarkDetail(kept)) : SQLITE_OK;
    });
    // A missing bookmark is kCaseNotFound, not an error from SQLite.
    return result == SQLITE_OK && !found ? kCaseNotFound : CodeOf(result);
}

int32_t CaseFile::RemoveBookmark(int64_t id)
{
    const int32_t can = CanWrite();
    if (can != kCaseOk) {
        return can;
    }
    bool found = false;
    const int result = InTransaction(db, [this, id, &found] {
        CaseBookmark bookmark;
        // The row is read before the delete, so the log records what was removed and not just its
        // id.
        const int read = ReadBookmark(db, id, &bookmark, &found);
        if (read != SQLITE_OK || !found) {
            return read;
        }
        SqliteStatement remove(db, "DELETE FROM bookmarks WHERE id = ?1");
        remove.BindInteger(1, id);
        remove.Step();
        return remove.Result() == SQLITE_OK ? AppendLog(db, "bookmark removed", CaseBookmarkDetail(bookmark))
                                            : remove.Result();
    });
    return result == SQLITE_OK && !found ? kCaseNotFound : CodeOf(result);
}

int32_t CaseFile::Bookmarks(std::vector<CaseBookmark>* bookmarks)
{
    bookmarks->clear();
    if (db == nullptr) {
        return kCaseNotOpen;
    }
    // Ordered by start time, with ties kept in the order they were added.
    SqliteStatement statement(db, "SELECT id, " KVR_BOOKMARK_COLUMNS " FROM bookmarks ORDER BY first, id");
    while (statement.Step()) {
        CaseBookmark bookmark;
        if (!ReadBookmarkRow(statement, &bookmark)) {
            // One bad row throws away the whole list, so a caller never gets part of it.
            bookmarks->clear();
            return kCaseDamaged;
        }
        bookmarks->push_back(std::move(bookmark));
    }
    return CodeOf(statement.Result());
}

int32_t CaseFile::AddOutput(const CaseOutput& output)
{
    const int32_t can = CanWrite();
    if (can != kCaseOk) {
        return can;
    }
    // The kind is checked before any write, as kCaseBadInput.
    if (std::none_of(std::begin(kOutputKinds), std::end(kOutputKinds),
                     [&output](const char* kind) { return output.kind == kind; })) {
        return kCaseBadInput;
    }
    return CodeOf(InTransaction(db, [this, &output] {
        SqliteStatement insert(db, "INSERT INTO outputs(kind, path, size, sha256) VALUES(?1, ?2, ?3, ?4)");
        insert.BindText(1, output.kind);
        insert.BindText(2, output.path);
        insert.BindInteger(3, output.size);
        insert.BindText(4, output.sha256);
        insert.Step();
        return insert.Result() == SQLITE_OK ? AppendLog(db, output.kind, CaseOutputDetail(output)) : insert.Result();
    }));
}

int32_t CaseFile::Outputs(std::vector<CaseOutput>* outputs)
{
    outputs->clear();
    if (db == nullptr) {
        return kCaseNotOpen;
    }
    SqliteStatement statement(db, "SELECT kind, path, size, sha256 FROM outputs ORDER BY id");
    while (statement.Step()) {
        outputs->push_back(CaseOutput{statement.Text(0), statement.Text(1), statement.Integer(2), statement.Text(3)});
    }
    return CodeOf(statement.Result());
}

int32_t CaseFile::Log(const std::string& action, const std::string& detail)
{
    const int32_t can = CanWrite();
    if (can != kCaseOk) {
        return can;
    }
    // An empty action is refused; the detail may be empty.
    if (action.empty()) {
        return kCaseBadInput;
    }
    // A free entry still goes through InTransaction, like every other write.
    return CodeOf(InTransaction(db, [this, &action, &detail] { return AppendLog(db, action, detail); }));
}

int32_t CaseFile::Entries(std::vector<CaseLogEntry>* entries)
{
    entries->clear();
    if (db == nullptr) {
        return kCaseNotOpen;
    }
    SqliteStatement statement(db, "SELECT id, time, user, action, detail, previous, hash FROM log ORDER BY id");
    while (statement.Step()) {
        CaseLogEntry entry;
        entry.id = statement.Integer(0);
        entry.time = statement.Integer(1);
        entry.user = statement.Text(2);
        entry.action = statement.Text(3);
        entry.detail = statement.Text(4);
        entry.previousHash = statement.Text(5);
        entry.hash = statement.Text(6);
        entries->push_back(std::move(entry));
    }
    return CodeOf(statement.Result());
}

int32_t CaseFile::CheckChain(std::vector<int64_t>* broken)
{
    broken->clear();
    std::vector<CaseLogEntry> entries;
    const int32_t read = Entries(&entries);
    if (read != kCaseOk) {
        return read;
    }
    // Each entry must hash to what it holds, follow the one before by number and name its hash:
    // an entry edited, put in or taken out breaks itself or the one after it. A log without
    // entries has lost its first.
    std::string previous = kNoHash;
    // If entry 3 were deleted, entry 4 breaks on its id (3 expected) and on its link; expectedId
    // and previous then follow entry 4 itself, so entry 5 checks clean.
    int64_t expectedId = 1;
    for (const CaseLogEntry& entry : entries) {
        if (entry.id != expectedId || entry.previousHash != previous || CaseLogEntryHash(entry) != entry.hash) {
            broken->push_back(entry.id);
        }
        previous = entry.hash;
        expectedId = entry.id + 1;
    }
    if (entries.empty()) {
        broken->push_back(1);
    }
    // kCaseOk means the log was read; whether it holds is told by broken alone.
    return kCaseOk;
}
