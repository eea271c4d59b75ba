/*
 * Computes a content identity for one recording or a set of them. AddRecording opens a pair, feeds
 * both sizes, the whole index and the media file's two 64 KiB ends into an Fnv state, then closes
 * the files. RecordingSetIdentity runs it for each part into one shared state, so part order
 * changes the result. Text prints the final 128 bits as hex.
 */
#include "recording/RecordingIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "recording/RecordScan.h"

namespace {

constexpr int64_t kEndBytes = 64 * 1024;
// Buffer size for each read; a longer range is read in pieces of this size.
constexpr int64_t kIndexBlockBytes = 1 << 20;

// FNV-1a, twice over with different starts: 128 bits, ample for telling recordings apart.
struct Fnv {
    uint64_t a = 14695981039346656037ULL;
    uint64_t b = 0x6c62272e07bb0142ULL;
    void Add(const uint8_t* bytes, int64_t count)
    {
        for (int64_t i = 0; i < count; ++i) {
            a = (a ^ bytes[i]) * 1099511628211ULL;
            b = (b ^ bytes[i]) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
        }
    }
    void AddNumber(int64_t value)
    {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) {
            // Bytes go in little-endian order, so the same number hashes alike on any host.
            bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        }
        Add(bytes, 8);
    }
};

// Adds [offset, offset + count) of the file; false when it cannot be read.
bool AddRange(int fd, int64_t offset, int64_t count, std::vector<uint8_t>& buffer, Fnv* hash)
{
    while (count > 0) {
        const int64_t piece = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
        // Any short read, such as from a file that shrank meanwhile, fails the whole identity.
        if (PreadUpTo(fd, buffer.data(), piece, offset) != piece) {
            return false;
        }
        hash->Add(buffer.data(), piece);
        offset += piece;
        count -= piece;
    }
    return true;
}

bool AddRecording(const std::string& mediaPath, const std::string& indexPath, Fnv* hash)
{
    const int media = open(mediaPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int index = open(indexPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat mediaStat {};
    struct stat indexStat {};
    std::vector<uint8_t> buffer(kIndexBlockBytes);
    bool read = media >= 0 && index >= 0 && fstat(media, &mediaStat) == 0 && fstat(index, &indexStat) == 0;
    if (read) {
        const int64_t mediaBytes = mediaStat.st_size;
        hash->AddNumber(mediaBytes);
        hash->AddNumber(indexStat.st_size);
        // A media file under 64 KiB is hashed whole twice: for 10,000 bytes both ranges are [0,
        // 10000).
        read = AddRange(index, 0, indexStat.st_size, buffer, hash) &&
               AddRange(media, 0, std::min(mediaBytes, kEndBytes), buffer, hash) &&
               AddRange(media, std::max<int64_t>(mediaBytes - kEndBytes, 0), std::min(mediaBytes, kEndBytes), buffer,
                        hash);
    }
    // Each descriptor that opened is closed on every path, even when the other failed to open.
    if (media >= 0) {
        close(media);
    }
    if (index >= 0) {
        close(index);
    }
    return read;
}

std::string Text(const Fnv& hash)
{
    char text[40];
    // Two 16-digit hex numbers, 32 characters plus the terminator, fit the 40-byte buffer.
    snprintf(text, sizeof text, "%016" PRIx64 "%016" PRIx64, hash.a, hash.b);
    return text;
}

}  // namespace

int32_t RecordingIdentity(const std::string& mediaPath, const std::string& indexPath, std::string* identity)
{
    Fnv hash;
    if (!AddRecording(mediaPath, indexPath, &hash)) {
        return -1;
    }
    *identity = Text(hash);
    return 0;
}

int32_t RecordingSetIdentity(const RecordingSet& set, std::string* identity)
{
    Fnv hash;
    for (const SetPart& part : set.parts) {
        if (!AddRecording(part.mediaPath, part.indexPath, &hash)) {
            return -1;
        }
        // Each part's record count follows its files, so a set that plays fewer of a part's
        // records gets another identity.
        hash.AddNumber(part.recordCount);
    }
    *identity = Text(hash);
    return 0;
}
