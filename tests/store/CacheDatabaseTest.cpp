// The cache database: blobs kept across runs under a size limit, the blobs used longest ago
// leaving first, and every file it cannot use (damaged, another program's, newer, locked,
// read-only) set aside with one sentence naming it, the file's bytes untouched.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "store/CacheDatabase.h"
#include "tests/support/DebugLines.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

int32_t PutBlob(CacheDatabase& cache, const std::string& key, const Bytes& bytes, const std::string& kind = "motion")
{
    return cache.Put(kind, key, bytes.data(), bytes.size());
}

// The blob under kind and key, or the code that told it is not there.
struct Found {
    int32_t result;
    Bytes bytes;
};

Found GetBlob(CacheDatabase& cache, const std::string& key, const std::string& kind = "motion")
{
    Found found{0, Bytes{1, 2, 3}};
    found.result = cache.Get(kind, key, &found.bytes);
    return found;
}

bool Kept(CacheDatabase& cache, const std::string& key)
{
    return GetBlob(cache, key).result == kCacheOk;
}

// Sets an environment variable (unsets it for null) while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        if (const char* current = getenv(name)) {
            had = true;
            old = current;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (had) {
            setenv(name.c_str(), old.c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

private:
    std::string name;
    bool had = false;
    std::string old;
};

// Another process's connection to a database, opened beside the cache's own.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path)
    {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    }
    ~OtherConnection() { sqlite3_close(db); }
    void Run(const std::string& sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error != nullptr ? error : "");
        sqlite3_free(error);
    }

private:
    sqlite3* db = nullptr;
};

// Names in `folder` that start with `prefix`.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            if (std::string(entry->d_name).rfind(prefix, 0) == 0) {
                names.push_back(entry->d_name);
            }
        }
        closedir(listing);
    }
    return names;
}

// A cache file with a few blobs of several pages each, closed again.
void MakeCache(const std::string& path, int blobs = 3)
{
    CacheDatabase cache;
    ASSERT_EQ(cache.Open(path), kCacheOk) << cache.Problem();
    for (int i = 0; i < blobs; ++i) {
        ASSERT_EQ(PutBlob(cache, "blob " + std::to_string(i), RandomBytes(9000, static_cast<uint32_t>(i))), kCacheOk);
    }
}

// The cache refuses every call once it is unavailable, and says nothing more of it.
void ExpectRefusesEveryCall(CacheDatabase& cache)
{
    EXPECT_FALSE(cache.Available());
    EXPECT_EQ(GetBlob(cache, "blob 0").result, kCacheUnavailable);
    EXPECT_EQ(PutBlob(cache, "new", Bytes{1, 2}), kCacheUnavailable);
    EXPECT_EQ(cache.Remove("motion", "blob 0"), kCacheUnavailable);
    EXPECT_EQ(cache.Clear(), kCacheUnavailable);
    EXPECT_EQ(cache.Bytes(), 0);
}

// Opens `path` expecting the cache unavailable, said once in the debug log in a sentence naming
// the file and `reason`; that sentence.
std::string ExpectUnavailable(CacheDatabase& cache, const std::string& path, const std::string& reason)
{
    DebugLines log;
    EXPECT_EQ(cache.Open(path), kCacheUnavailable);
    const std::string problem = cache.Problem();
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_NE(problem.find(reason), std::string::npos) << problem;
    ExpectRefusesEveryCall(cache);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{problem});
    return problem;
}

TEST(CacheDatabaseBlobs, PutGetReplaceRemoveAndClear)
{
    TempDir dir;
    CacheDatabase cache;
    ASSERT_EQ(cache.Open(dir.File("cache.sqlite")), kCacheOk) << cache.Problem();
    EXPECT_TRUE(cache.Available());
    EXPECT_TRUE(cache.Problem().empty());
    EXPECT_EQ(cache.Path(), dir.File("cache.sqlite"));

    const Bytes index = RandomBytes(70000, 1);
    // Keys are bound, never spliced into the SQL: quotes and semicolons are only characters.
    const std::string oddKey = "cam 'A'; DROP TABLE blobs; --";
    EXPECT_EQ(PutBlob(cache, "rec 1", index), kCacheOk);
    EXPECT_EQ(PutBlob(cache, oddKey, Bytes{7, 8, 9}), kCacheOk);
    EXPECT_EQ(PutBlob(cache, "rec 1", Bytes{4, 5}, "picture"), kCacheOk);
    EXPECT_EQ(PutBlob(cache, "empty", Bytes{}), kCacheOk);
    EXPECT_EQ(GetBlob(cache, "rec 1").bytes, index);
    EXPECT_EQ(GetBlob(cache, oddKey).bytes, (Bytes{7, 8, 9}));
    EXPECT_EQ(GetBlob(cache, "rec 1", "picture").bytes, (Bytes{4, 5}));
    const Found empty = GetBlob(cache, "empty");
    EXPECT_EQ(empty.result, kCacheOk);
    EXPECT_TRUE(empty.bytes.empty());
    const Found missing = GetBlob(cache, "rec 2");
    EXPECT_EQ(missing.result, kCacheNotFound);
    EXPECT_TRUE(missing.bytes.empty());
    EXPECT_EQ(cache.Bytes(), 70000 + 3 + 2);

    EXPECT_EQ(PutBlob(cache, "rec 1", Bytes{1}), kCacheOk);
    EXPECT_EQ(GetBlob(cache, "rec 1").bytes, Bytes{1});
    EXPECT_EQ(cache.Bytes(), 1 + 3 + 2);

    EXPECT_EQ(cache.Remove("motion", "rec 1"), kCacheOk);
    EXPECT_EQ(cache.Remove("motion", "rec 1"), kCacheOk);
    EXPECT_EQ(GetBlob(cache, "rec 1").result, kCacheNotFound);
    EXPECT_EQ(GetBlob(cache, "rec 1", "picture").result, kCacheOk);

    EXPECT_EQ(cache.Clear(), kCacheOk);
    EXPECT_EQ(cache.Bytes(), 0);
    EXPECT_EQ(GetBlob(cache, oddKey).result, kCacheNotFound);
    EXPECT_EQ(PutBlob(cache, "after", Bytes{3}), kCacheOk);
    EXPECT_TRUE(Kept(cache, "after"));

    cache.Close();
    ExpectRefusesEveryCall(cache);
    EXPECT_TRUE(cache.Problem().empty());
}

TEST(CacheDatabaseBlobs, KeptAcrossRunsWithTheirOrderOfUse)
{
    TempDir dir;
    const std::string path = dir.File("cache.sqlite");
    {
        CacheDatabase cache;
        ASSERT_EQ(cache.Open(path), kCacheOk);
        EXPECT_EQ(PutBlob(cache, "a", Bytes(100, 1)), kCacheOk);
        EXPECT_EQ(PutBlob(cache, "b", Bytes(100, 2)), kCacheOk);
        EXPECT_TRUE(Kept(cache, "a"));
    }
    CacheDatabase cache;
    ASSERT_EQ(cache.Open(path), kCacheOk) << cache.Problem();
    EXPECT_EQ(cache.Bytes(), 200);
    // The last run read "a" after writing "b": "b" is the one used longest ago.
    EXPECT_EQ(PutBlob(cache, "c", Bytes(100, 3)), kCacheOk);
    cache.SetLimit(200);
    EXPECT_FALSE(Kept(cache, "b"));
    EXPECT_EQ(GetBlob(cache, "a").bytes, Bytes(100, 1));
    EXPECT_TRUE(Kept(cache, "c"));
}

TEST(CacheDatabaseBlobs, TwoProgramsShareOneFile)
{
    TempDir dir;
    CacheDatabase first;
    CacheDatabase second;
    ASSERT_EQ(first.Open(dir.File("cache.sqlite")), kCacheOk);
    ASSERT_EQ(second.Open(dir.File("cache.sqlite")), kCacheOk) << second.Problem();
    EXPECT_EQ(PutBlob(first, "a", Bytes{1, 2}), kCacheOk);
    EXPECT_EQ(GetBlob(second, "a").bytes, (Bytes{1, 2}));
    EXPECT_EQ(second.Remove("motion", "a"), kCacheOk);
    EXPECT_EQ(GetBlob(first, "a").result, kCacheNotFound);
}

TEST(CacheDatabaseLimit, BlobsUsedLongestAgoGoFirst)
{
    TempDir dir;
    CacheDatabase cache;
    ASSERT_EQ(cache.Open(dir.File("cache.sqlite")), kCacheOk);
    EXPECT_EQ(cache.Limit(), kCacheDefaultLimitBytes);
    cache.SetLimit(300);
    EXPECT_EQ(cache.Limit(), 300);
    for (const char* key : {"a", "b", "c"}) {
        EXPECT_EQ(PutBlob(cache, key, Bytes(100, 1)), kCacheOk);
    }
    EXPECT_EQ(cache.Bytes(), 300);
    // A read counts as a use: "b" is now the one used longest ago.
    EXPECT_TRUE(Kept(cache, "a"));
    EXPECT_EQ(PutBlob(cache, "d", Bytes(100, 4)), kCacheOk);
    EXPECT_FALSE(Kept(cache, "b"));
    EXPECT_EQ(cache.Bytes(), 300);
    // Order of use now: c, a, d. One blob of 150 pushes out both c and a.
    EXPECT_EQ(PutBlob(cache, "e", Bytes(150, 5)), kCacheOk);
    EXPECT_FALSE(Kept(cache, "c"));
    EXPECT_FALSE(Kept(cache, "a"));
    EXPECT_TRUE(Kept(cache, "d"));
    EXPECT_TRUE(Kept(cache, "e"));
    EXPECT_EQ(cache.Bytes(), 250);

    // A lower limit trims at once, keeping the latest used.
    cache.SetLimit(160);
    EXPECT_TRUE(Kept(cache, "e"));
    EXPECT_FALSE(Kept(cache, "d"));
    EXPECT_EQ(cache.Bytes(), 150);
}

TEST(CacheDatabaseLimit, BlobLargerThanTheLimitIsNotKept)
{
    TempDir dir;
    CacheDatabase cache;
    ASSERT_EQ(cache.Open(dir.File("cache.sqlite")), kCacheOk);
    cache.SetLimit(100);
    EXPECT_EQ(PutBlob(cache, "small", Bytes(40, 1)), kCacheOk);
    EXPECT_EQ(PutBlob(cache, "big", Bytes(60, 2)), kCacheOk);
    EXPECT_EQ(PutBlob(cache, "whole", Bytes(100, 3)), kCacheOk);
    EXPECT_EQ(cache.Bytes(), 100);
    EXPECT_TRUE(Kept(cache, "whole"));

    // Too large: neither kept nor pushing the others out, and the older blob under its key goes.
    EXPECT_EQ(PutBlob(cache, "whole", Bytes(101, 4)), kCacheFailed);
    EXPECT_EQ(GetBlob(cache, "whole").result, kCacheNotFound);
    EXPECT_EQ(PutBlob(cache, "small", Bytes(40, 1)), kCacheOk);
    EXPECT_EQ(PutBlob(cache, "huge", Bytes(500, 5)), kCacheFailed);
    EXPECT_TRUE(Kept(cache, "small"));
    EXPECT_EQ(cache.Bytes(), 40);
}

// A file the cache cannot use as its own, and the words its problem says it with.
struct UnusableFile {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
};

TEST(CacheDatabaseSetAside, DamagedForeignOrNewerFileIsRenamedAsideWhole)
{
    const UnusableFile files[] = {
        {"garbage", [](const std::string& path) { WriteFileBytes(path, RandomBytes(5000, 7)); }, "is not a database"},
        {"truncated cache",
         [](const std::string& path) {
             MakeCache(path, 6);
             Bytes bytes = ReadFileBytes(path);
             bytes.resize(bytes.size() / 2);
             WriteFileBytes(path, bytes);
         },
         "is damaged"},
        {"another program's mark",
         [](const std::string& path) {
             OtherConnection other(path);
             other.Run("PRAGMA application_id = 305419896; CREATE TABLE blobs(kind, key, data)");
         },
         "another program (application id 0x12345678)"},
        {"unmarked file with tables",
         [](const std::string& path) {
             OtherConnection other(path);
             other.Run("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('keep me')");
         },
         "another program"},
        {"cache with another's trigger",
         [](const std::string& path) {
             MakeCache(path);
             OtherConnection(path).Run("CREATE TRIGGER wipe AFTER INSERT ON blobs BEGIN DELETE FROM blobs; END");
         },
         "another program"},
        {"newer layout",
         [](const std::string& path) {
             MakeCache(path);
             OtherConnection(path).Run("PRAGMA user_version = 2");
         },
         "has layout 2, newer than this program's 1"},
    };
    for (const UnusableFile& file : files) {
        SCOPED_TRACE(file.name);
        TempDir dir;
        const std::string path = dir.File("cache.sqlite");
        file.make(path);
        const Bytes original = ReadFileBytes(path);
        ASSERT_FALSE(original.empty());

        CacheDatabase cache;
        const std::string problem = ExpectUnavailable(cache, path, file.reason);
        EXPECT_NE(access(path.c_str(), F_OK), 0);
        const std::vector<std::string> aside = NamesStartingWith(dir.Path(), "cache.sqlite.set-aside-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(problem.find(aside[0]), std::string::npos) << problem;
        EXPECT_EQ(ReadFileBytes(dir.File(aside[0])), original);

        // The next run starts a fresh cache in its place.
        CacheDatabase next;
        EXPECT_EQ(next.Open(path), kCacheOk) << next.Problem();
        EXPECT_EQ(PutBlob(next, "a", Bytes{1}), kCacheOk);
    }
}

TEST(CacheDatabaseSetAside, DatabaseGoingBadInUseIsSetAside)
{
    TempDir dir;
    const std::string path = dir.File("cache.sqlite");
    CacheDatabase cache;
    ASSERT_EQ(cache.Open(path), kCacheOk);
    ASSERT_EQ(PutBlob(cache, "a", RandomBytes(9000, 1)), kCacheOk);
    {
        // Another hand points the blobs table at a page the file does not have.
        OtherConnection other(path);
        other.Run("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = 9999 WHERE name = 'blobs';"
                  "PRAGMA schema_version = 1000");
    }
    DebugLines log;
    EXPECT_EQ(GetBlob(cache, "a").result, kCacheUnavailable);
    const std::string problem = cache.Problem();
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_EQ(log.Lines(), std::vector<std::string>{problem});
    ExpectRefusesEveryCall(cache);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(NamesStartingWith(dir.Path(), "cache.sqlite.set-aside-").size(), 1u);
}

TEST(CacheDatabaseSetAside, DatabaseLockedByAnotherProcessIsLeftAlone)
{
    // A cache whose writer holds it, and a new file held before it has any table (then even
    // reading waits).
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "cache" : "new file");
        TempDir dir;
        const std::string path = dir.File("cache.sqlite");
        if (made) {
            MakeCache(path);
        }
        OtherConnection other(path);
        other.Run("BEGIN EXCLUSIVE");
        const Bytes original = ReadFileBytes(path);

        CacheDatabase cache;
        ExpectUnavailable(cache, path, "locked by another process");
        EXPECT_EQ(ReadFileBytes(path), original);
        EXPECT_TRUE(NamesStartingWith(dir.Path(), "cache.sqlite.set-aside-").empty());

        other.Run("COMMIT");
        EXPECT_EQ(cache.Open(path), kCacheOk) << cache.Problem();
        EXPECT_TRUE(cache.Problem().empty());
        EXPECT_EQ(Kept(cache, "blob 0"), made);
    }
}

// A place the cache cannot write, how it is made so, and how it is made writable again.
struct ReadOnlyPlace {
    const char* name;
    const char* lockedFolder;   // the folder whose rights are taken, below the test's folder
    const char* cache;          // the cache's path below the test's folder
    bool fileInLockedFolder;
    bool lockFile;
};

TEST(CacheDatabaseSetAside, PlaceThatCannotBeWrittenIsLeftAlone)
{
    const ReadOnlyPlace places[] = {
        {"read-only file", "", "cache.sqlite", true, true},
        {"read-only folder", "locked", "locked/cache.sqlite", true, false},
        {"folder that cannot be made", "locked", "locked/sub/kvrplayer/cache.sqlite", false, false},
    };
    for (const ReadOnlyPlace& place : places) {
        SCOPED_TRACE(place.name);
        TempDir dir;
        const std::string folder = dir.File(place.lockedFolder);
        const std::string path = dir.File(place.cache);
        ASSERT_EQ(mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST, true);
        if (place.fileInLockedFolder) {
            MakeCache(path);
        }
        const Bytes original = ReadFileBytes(path);
        if (place.lockFile) {
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        } else {
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        }
        if (access(place.lockFile ? path.c_str() : folder.c_str(), W_OK) == 0) {
            chmod(folder.c_str(), 0755);
            GTEST_SKIP() << "running with the right to write anything";
        }

        CacheDatabase cache;
        ExpectUnavailable(cache, path, "Permission denied");
        EXPECT_EQ(ReadFileBytes(path), original);
        EXPECT_TRUE(NamesStartingWith(path.substr(0, path.rfind('/')), "cache.sqlite.").empty());
        chmod(folder.c_str(), 0755);
    }
}

TEST(CacheDatabasePlace, DefaultPathFollowsXdgCacheHomeThenHome)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/cache", "/h", "/x/cache/kvrplayer/cache.sqlite"},
        {nullptr, "/h", "/h/.cache/kvrplayer/cache.sqlite"},
        {"", "/h", "/h/.cache/kvrplayer/cache.sqlite"},
        // The base folders' rule: a relative one is ignored.
        {"cache", "/h", "/h/.cache/kvrplayer/cache.sqlite"},
        {"/x/cache", nullptr, "/x/cache/kvrplayer/cache.sqlite"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + ", " + (c.home ? c.home : "(unset)"));
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(CacheDatabase::DefaultPath(), c.expected);
    }
}

TEST(CacheDatabasePlace, OpenWithoutPathMakesTheDefaultFoldersForTheOwnerAlone)
{
    TempDir dir;
    const std::string base = dir.File("new/deeper");
    ScopedEnv xdg("XDG_CACHE_HOME", base.c_str());
    CacheDatabase cache;
    ASSERT_EQ(cache.Open(), kCacheOk) << cache.Problem();
    EXPECT_EQ(cache.Path(), base + "/kvrplayer/cache.sqlite");
    EXPECT_EQ(PutBlob(cache, "a", Bytes{1}), kCacheOk);
    struct stat status {};
    ASSERT_EQ(stat((base + "/kvrplayer").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(cache.Path().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));

    ScopedEnv noXdg("XDG_CACHE_HOME", nullptr);
    ScopedEnv noHome("HOME", nullptr);
    DebugLines log;
    CacheDatabase nowhere;
    EXPECT_EQ(nowhere.Open(), kCacheUnavailable);
    EXPECT_FALSE(nowhere.Problem().empty());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{nowhere.Problem()});
}

}  // namespace
