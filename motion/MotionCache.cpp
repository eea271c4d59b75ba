/*
 * Keeps a camera's motion index in the cache as an encoded blob under the recording's identity and
 * channel number, and gives it back only when the blob decodes whole for that channel.
 */
#include "motion/MotionCache.h"

#include <vector>

#include "motion/MotionIndexBlob.h"
#include "store/CacheDatabase.h"

namespace {

std::string KeyOf(const std::string& identity, int32_t channel)
{
    return identity + "/" + std::to_string(channel);
}

}  // namespace

bool LoadCachedMotionIndex(CacheDatabase& cache, const std::string& identity, int32_t channel, MotionIndex* index)
{
    std::vector<uint8_t> blob;
    if (cache.Get(kMotionCacheKind, KeyOf(identity, channel), &blob) != kCacheOk) {
        return false;
    }
    // A blob for another channel counts as damaged too; either way the entry is removed so it is
    // not read again, and the index is reset because a channel mismatch leaves it filled.
    if (DecodeMotionIndex(blob.data(), blob.size(), index) != kMotionBlobOk || index->channel != channel) {
        cache.Remove(kMotionCacheKind, KeyOf(identity, channel));
        *index = MotionIndex{};
        return false;
    }
    return true;
}

void KeepMotionIndex(CacheDatabase& cache, const std::string& identity, const MotionIndex& index)
{
    std::vector<uint8_t> blob;
    EncodeMotionIndex(index, &blob);
    cache.Put(kMotionCacheKind, KeyOf(identity, index.channel), blob.data(), blob.size());
}
