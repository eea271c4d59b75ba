// The program's cache: what is worth keeping between runs (motion indexes, pictures), as blobs in
// one SQLite database, each under a kind ("motion", ...) and a key (a recording's identity and
// what the blob holds of it). The cache is only ever a shortcut: whatever it cannot give is made
// again. A database that is damaged, another program's, of a newer layout, locked by another
// process or on a disk that cannot be written is set aside (a damaged or foreign file is renamed
// beside itself, a locked or read-only one left alone), said once in the debug log, and the cache
// is then unavailable: every Get finds nothing and every Put keeps nothing.
//
// The whole cache stays under a size limit (1 GB unless set): a Put that passes it removes the
// blobs used longest ago. Every call may come from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

constexpr int32_t kCacheOk = 0;
constexpr int32_t kCacheNotFound = 1;       // Get: nothing kept under that kind and key
constexpr int32_t kCacheUnavailable = -1;   // set aside or never opened: work from memory
constexpr int32_t kCacheFailed = -2;        // the database refused this one call

constexpr int64_t kCacheDefaultLimitBytes = int64_t{1} << 30;

class CacheDatabase {
public:
    CacheDatabase() = default;
    ~CacheDatabase();
    CacheDatabase(const CacheDatabase&) = delete;
    CacheDatabase& operator=(const CacheDatabase&) = delete;

    // `$XDG_CACHE_HOME/kvrplayer/cache.sqlite`, or `$HOME/.cache/kvrplayer/cache.sqlite` when the
    // variable is unset, empty or relative (a relative one is to be ignored); "" when neither is known.
    static std::string DefaultPath();

    // Opens the database at `path` (DefaultPath() when empty), making its folders (only the owner
    // may enter them) and the file when missing. kCacheOk, or kCacheUnavailable with Problem()
    // saying why. Checks the whole file, so it takes a moment on a large cache: not for the
    // window's thread.
    int32_t Open(const std::string& path = std::string());
    // Back to unopened: Get and Put find the cache unavailable, Problem() is empty.
    void Close();
    bool Available();
    // Why the cache is unavailable, in a sentence naming the file; empty while it is available.
    std::string Problem();
    std::string Path();

    // The blob kept under kind and key into `data` (marked used now): kCacheOk, kCacheNotFound,
    // kCacheUnavailable or kCacheFailed (then `data` is empty).
    int32_t Get(const std::string& kind, const std::string& key, std::vector<uint8_t>* data);
    // Keeps `length` bytes under kind and key, replacing what was there, then trims the cache to
    // its limit. A blob larger than the limit is not kept (kCacheFailed), and what was kept under
    // its kind and key is removed, as it is no longer the latest.
    int32_t Put(const std::string& kind, const std::string& key, const uint8_t* data, size_t length);
    // Removes the blob under kind and key, if any.
    int32_t Remove(const std::string& kind, const std::string& key);
    // Removes every blob ("Clear cache"); the file stays, emptied.
    int32_t Clear();

    // The limit from now on; a lower one trims at once.
    void SetLimit(int64_t bytes);
    int64_t Limit();
    // The bytes of blobs kept (what the limit counts), 0 when unavailable.
    int64_t Bytes();

private:
    void CloseDatabase();
    // Checks that the opened file is this program's cache, whole and writable, and lays it out.
    int32_t CheckAndLayOut();
    // What a failed open means: a damaged or foreign file is set aside, any other left alone.
    int32_t RefuseOpening(int result);
    // What a failed call means: the database going bad sets it aside, anything else fails once.
    int32_t Outcome(int result);
    // Unavailable from now on: closes the database, renames the file aside when asked, and says why.
    int32_t SetAside(const std::string& why, bool renameFile);

    std::mutex mutex;
    sqlite3* db = nullptr;
    std::string path;
    std::string problem;
    int64_t limit = kCacheDefaultLimitBytes;
};
