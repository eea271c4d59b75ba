// A camera's motion index in the cache, under the recording's identity: opening the same
// recording again costs no decoding, and a recording that changed has another identity. What the
// cache gives back is checked whole; a damaged blob counts as not kept (and is removed).
#pragma once

#include <cstdint>
#include <string>

#include "motion/MotionIndex.h"

class CacheDatabase;

// The cache's kind for motion indexes: a new blob layout takes a new kind.
constexpr char kMotionCacheKind[] = "motion-1";

// True with `index` filled when the cache holds the index of `channel` of the recording.
bool LoadCachedMotionIndex(CacheDatabase& cache, const std::string& identity, int32_t channel, MotionIndex* index);
void KeepMotionIndex(CacheDatabase& cache, const std::string& identity, const MotionIndex& index);
