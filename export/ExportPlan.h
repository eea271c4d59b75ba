// Where an export begins and ends: the range the request names, resolved against the index and
// the packet headers, and the key frame the copy starts with. A channel whose codec changes in
// the range (a camera set to H.264 between two recordings) is planned as runs of one codec, a
// track each: a run begins at its codec's first key frame and ends before the next run's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/ChannelExport.h"
#include "recording/IndexRecord.h"
#include "recording/RecordingSet.h"

// A stretch of a track to copy, when only stretches are exported: from its key frame on, up to
// the last picture dated at or before `toTime`.
struct ExportPiece {
    int32_t first = 0;            // the key frame at or before the stretch (failing that, the first in it)
    int64_t keyTime = 0;          // its time
    int64_t fromTime = 0;         // the stretch, padded, within the range
    int64_t toTime = 0;
};

// One track's plan: a channel's, or one run of one codec of it.
struct ExportPlan {
    int32_t channel = -1;
    int32_t requestedFirst = 0;   // the record the range asked to begin at (a later run: its first)
    int32_t first = 0;            // the key frame the copy starts with
    int32_t last = 0;             // the last record the copy may take (a time bound may end it sooner)
    std::string startRule;
    uint8_t videoType = 0;        // type byte of the run's video (of the key frame)
    uint8_t nextVideoType = 0;    // of the channel's next run; 0 for the last
    int32_t audioCodec = -1;      // of the first track-0 audio packet of the run; -1 none
    int32_t run = 0;              // its place among the channel's runs, from 0
    int32_t runs = 1;
    // Only stretches: the pieces in order, none overlapping, `first` the first one's key frame.
    std::vector<ExportPiece> pieces;
};

// Resolves the request's range for each of `channels` over the recordings it reads (the one
// pair laid out as a set of one), into one plan per channel, or per run of one codec of a
// channel whose codec changes, in channel order and each channel's runs in order. Of several channels, those without
// pictures in the range are left out of `plans` and listed in `withoutVideo` (when given); only
// when none has any is it kExportNoVideo. kExportOk, or a failure code with `message` set.
int32_t PlanExports(const RecordingSet& recordings, const ExportRequest& request, const std::vector<int32_t>& channels,
                    std::vector<ExportPlan>* plans, std::string* message, std::vector<int32_t>* withoutVideo = nullptr);

// Joins to the run before it each run of a new codec that holds no key frame of its codec
// decoding far enough to tell its picture size (one packet whose type byte is damaged, say):
// its packets are then listed as damaged rather than failing the channel.
void ConfirmCodecRuns(const RecordingSet& recordings, std::vector<ExportPlan>* plans);

// With request.onlyStretches, narrows each plan to the pieces of its channel's stretches and
// leaves out the plans without any (their channels, when none of theirs is left, named in
// `withoutStretches`). kExportOk; kExportNoVideo with `message` set when nothing is left;
// kExportRecordingUnusable when the recordings cannot be read.
int32_t PlanPieces(const RecordingSet& recordings, const ExportRequest& request, std::vector<ExportPlan>* plans,
                   std::vector<int32_t>* withoutStretches, std::string* message);

// The channels with video records, ascending. kExportOk, or kExportRecordingUnusable with
// `message` set.
int32_t VideoChannelsOf(const RecordingSet& recordings, std::vector<int32_t>* channels, std::string* message);
