// A case: what one review of a recording (or set) found and did, kept in a SQLite database of its
// own, the case file. Its fields (title, examiner, reference), the recordings it is about with
// their sizes and SHA-256, the bookmarks (an instant or a range, its cameras, a title, a note,
// tags), the snapshots, exports and report pictures made with their SHA-256, and a log of every
// action. The log only ever grows: a row is never changed or removed (a changed bookmark is a new
// row), and each carries the SHA-256 of the row before it, so a change made outside the program
// shows (CheckChain). A file that is damaged, another program's or of a newer layout is refused
// with a sentence saying so (Problem()), and never written. Recordings are never written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

constexpr int32_t kCaseOk = 0;
constexpr int32_t kCaseCannotOpen = -1;    // missing, unreadable, or cannot be made
constexpr int32_t kCaseForeign = -2;       // not a case file (another program's database, or no database)
constexpr int32_t kCaseDamaged = -3;       // a case file that fails its checks
constexpr int32_t kCaseNewer = -4;         // made by a newer version of the program
constexpr int32_t kCaseReadOnly = -5;      // opened for reading: nothing may be added
constexpr int32_t kCaseNotFound = -6;      // no bookmark of that id
constexpr int32_t kCaseExists = -7;        // Create: a file is there already
constexpr int32_t kCaseFailed = -8;        // the database refused the call
constexpr int32_t kCaseNotOpen = -9;
constexpr int32_t kCaseBadInput = -10;     // a bookmark without a title, a range that ends before it starts

struct CaseInfo {
    std::string title;
    std::string examiner;
    std::string reference;
    std::string identity;   // of the recording or set (RecordingIdentity): how the case is found again
    int64_t created = 0;    // seconds since 1970, UTC
};

struct CaseSource {
    std::string path;       // as it was opened
    int64_t size = 0;
    std::string sha256;     // 64 lowercase hex digits
};

struct CaseBookmark {
    int64_t id = 0;                      // given by AddBookmark
    int64_t first = 0;                   // caption hundredths (UTC since 1970)
    int64_t last = -1;                   // -1: an instant
    std::vector<int32_t> channels;       // channel numbers as the index records name them; none: every camera
    std::string title;
    std::string note;
    std::vector<std::string> tags;
};

// A file the review made: "snapshot", "export", "report" or "report-picture".
struct CaseOutput {
    std::string kind;
    std::string path;
    int64_t size = 0;
    std::string sha256;
};

struct CaseLogEntry {
    int64_t id = 0;             // 1, 2, ... in the order written
    int64_t time = 0;           // seconds since 1970, UTC
    std::string user;           // the system's name for who ran the program
    std::string action;         // "case made", "recording opened", "bookmark added", "bookmark changed",
                                // "bookmark removed", "snapshot", "export", "report", "fields changed"
    std::string detail;         // what the action was about, as one line of text
    std::string previousHash;   // the hash of the entry before (64 zeros for the first)
    std::string hash;           // SHA-256 of previousHash and this entry's other fields
};

class CaseFile {
public:
    CaseFile() = default;
    ~CaseFile();
    CaseFile(const CaseFile&) = delete;
    CaseFile& operator=(const CaseFile&) = delete;

    // Makes a new case file at `path` (its folders too) and logs "case made". kCaseOk,
    // kCaseExists or kCaseCannotOpen.
    int32_t Create(const std::string& path, const CaseInfo& info);
    // Opens a case file, checked whole; `writable` false never writes it. kCaseOk or a refusal
    // above, with Problem() naming the file and the reason.
    int32_t Open(const std::string& path, bool writable);
    void Close();
    bool IsOpen() const { return db != nullptr; }
    const std::string& Path() const { return path; }
    const std::string& Problem() const { return problem; }

    int32_t Info(CaseInfo* info);
    // Changes the title, examiner and reference (the identity stays); logged.
    int32_t SetInfo(const CaseInfo& info);

    // Each logged as it is added.
    int32_t AddSource(const CaseSource& source);
    int32_t Sources(std::vector<CaseSource>* sources);
    int32_t AddBookmark(CaseBookmark* bookmark);   // sets its id
    int32_t ChangeBookmark(const CaseBookmark& bookmark);
    int32_t RemoveBookmark(int64_t id);
    int32_t Bookmarks(std::vector<CaseBookmark>* bookmarks);   // in order of first time, then id
    int32_t AddOutput(const CaseOutput& output);
    int32_t Outputs(std::vector<CaseOutput>* outputs);

    // Adds a log entry of its own (the actions above log themselves).
    int32_t Log(const std::string& action, const std::string& detail);
    int32_t Entries(std::vector<CaseLogEntry>* entries);
    // The ids of the entries whose hash or link to the one before does not hold, into `broken`
    // (none: the log is whole). kCaseOk, or a failure reading it.
    int32_t CheckChain(std::vector<int64_t>* broken);

private:
    // The checks of a file just opened: its mark, its layout version, its integrity, its tables.
    int32_t CheckOpened();
    // The refusal for SQLite's `result` at opening, with Problem() set.
    int32_t Refuse(int result);
    // kCaseOk when the case is open for writing, else why not.
    int32_t CanWrite() const;

    sqlite3* db = nullptr;
    std::string path;
    std::string problem;
    bool writable = false;
};

// The user's name from the system (the login name, else the user id), for the log.
std::string CaseUserName();
// Where the case of a recording is kept by default: `$XDG_DATA_HOME/kvrplayer/cases/` (or
// `~/.local/share/kvrplayer/cases/`) and a name made from its identity; "" when neither is known.
std::string DefaultCasePath(const std::string& identity);
