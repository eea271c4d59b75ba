// Small pictures in the cache, as small JPEG streams, under the recording's identity, the camera,
// the key frame's record and the width: a board or a hover seen before costs no decoding. What
// the cache gives back is checked whole; a damaged blob counts as not kept (and is removed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/SmallPicture.h"

class CacheDatabase;

// The cache's kind for small pictures: a new blob layout takes a new kind.
constexpr char kPictureCacheKind[] = "picture-1";

// The blob's form: a JPEG stream of the picture (quality 85) after a small header with its
// channel, record and time. Decode checks the whole blob: true with `picture` filled, false for a
// damaged or foreign one (then `picture` is left empty).
void EncodeSmallPicture(const SmallPicture& picture, std::vector<uint8_t>* blob);
bool DecodeSmallPicture(const uint8_t* blob, size_t length, SmallPicture* picture);

// True with `picture` filled when the cache holds record `record` of `channel` at `width`.
bool LoadCachedPicture(CacheDatabase& cache, const std::string& identity, int32_t channel, int32_t record,
                       int32_t width, SmallPicture* picture);
void KeepPicture(CacheDatabase& cache, const std::string& identity, const SmallPicture& picture);
