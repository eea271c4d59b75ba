// Builds the motion indexes of a recording's (or set's) cameras from its packets, beside
// playback: a reader of its own, a decoder for each camera, nothing shared with the views. The
// first pass decodes the key frames of the whole recording; the second decodes every picture
// (references need it; JPEG pictures only when analysed) and analyses kMotionPicturesPerSecond a
// second of recording. Stream pictures are read from the decoder's planes, JPEG pictures decoded
// as luma at a reduced size by the decompressor's own scaling.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "motion/MotionIndex.h"
#include "recording/ScanProgress.h"

class MediaFileMng;

constexpr int32_t kMotionBuildOk = 0;
constexpr int32_t kMotionBuildCancelled = kScanCancelled;
constexpr int32_t kMotionBuildNoMemory = -2;

// Called when a pass has ended for every camera, with the indexes as that pass left them.
using MotionPassEnded = std::function<void(MotionPass pass, const std::vector<MotionIndex>& indexes)>;
// Opens a reader of the recording or set for one thread of the build: 0, or a failure code.
using MotionReaderOpener = std::function<int32_t(MediaFileMng& reader)>;

// Builds up to `upTo` the indexes of `channels` (channel numbers as the index records name them)
// into `indexes` (one per channel, in the same order), the cameras shared out between `threads`
// threads, each with a reader `open` makes. `progress` (may be null) counts records over both
// passes and all threads; a cancel stops between packets. Unreadable or undecodable packets are
// passed over. kMotionBuildOk, kMotionBuildCancelled (the indexes as the last whole pass left
// them), kMotionBuildNoMemory, or the opener's failure.
int32_t BuildMotionIndexes(const MotionReaderOpener& open, const std::vector<int32_t>& channels, MotionPass upTo,
                           int32_t threads, ScanProgress* progress, const MotionPassEnded& passEnded,
                           std::vector<MotionIndex>* indexes);
