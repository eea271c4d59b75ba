// The layout of the recording-set fuzzer's input, shared with the seed maker: a folder of
// recording pairs, and the reads to make of the set laid out from it.
//
//   0       the number of recordings: 1 + the byte modulo kSetMostRecordings
//   1       bit k set: recording k has no index file beside it
//   2..17   one read per byte: bits 7-6 choose ReadNext, ReadPrevious, ReadAt or ReadRecordAt;
//           for the last two the low six bits pick a position around the set's record count
//   18..    each recording in turn: its index file's length L (32 bits, big-endian, cut to what
//           follows) and L bytes, then its media file's length M and M bytes likewise
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kSetMostRecordings = 4;
constexpr int32_t kSetReadCount = 16;

// The media file of recording `k` in the folder: the names sort in the input's order.
inline std::string SetRecordingName(int32_t k)
{
    return "part-" + std::to_string(k) + ".kvr";
}
