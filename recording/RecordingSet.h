// Several recordings played as one: a recorder's export is a folder of them, one per hour or per
// group of cameras. The set orders them by their first record's time and lays their records out
// as one sequence of positions, so that a slider, a seek, an event or a step names a record of
// the whole set by one number.
//
// Recordings that follow one another keep their records in file order, one after the other.
// Recordings whose times overlap (two recorders' exports of the same hours) are interleaved by
// their packets' times, so that they play together; where two of them hold the same channel at
// the same time, the one ordered first gives it and the other's records of that channel are left
// out while the first holds it.
//
// The layout is a list of segments, each a run of consecutive records of one recording; a set of
// recordings that never overlap has one segment per recording, whatever their length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/RecordingCut.h"

// A recording of the set: its pair of files, its record count and the times of its footage.
struct SetPart {
    std::string mediaPath;
    std::string indexPath;
    int32_t recordCount = 0;  // the records played: the index's whole records, up to a cut
    RecordingCut cut;         // where its footage ends before its index does, if it does
    int64_t firstTime = -1;   // caption hundredths (UTC since 1970) of the first dated record; -1: none
    int64_t lastTime = -1;    // of the last dated record
};

// Records [localStart, localStart + count) of part `part` stand at positions
// [globalStart, globalStart + count) of the set.
struct SetSegment {
    int32_t part = 0;
    int32_t localStart = 0;
    int32_t count = 0;
    int32_t globalStart = 0;
};

// A recording that was asked for and left out, with why, in words for a message.
struct SetProblem {
    std::string path;
    std::string reason;
};

struct RecordingSet {
    std::string name;                    // the folder's name, or the one recording's file name
    std::vector<SetPart> parts;          // ordered by first time
    std::vector<SetSegment> segments;    // ordered by globalStart, covering 0 .. recordCount - 1
    int32_t recordCount = 0;
    std::vector<SetProblem> problems;    // recordings left out
    // Indices into `segments` ordered by part, then localStart: from a part's record to the set's.
    std::vector<uint32_t> segmentsByPart;
};

// Result codes of building a set.
constexpr int32_t kSetNoRecording = -110;     // nothing to open: no recording, or none could be opened

// The media files a list of arguments names: a folder stands for every recording directly in it
// (files whose name ends in ".kvr", any case; no sub-folders), sorted by name; a file stands for
// itself. A folder that cannot be listed is reported in `problems`.
void ExpandSetArguments(const std::vector<std::string>& arguments, std::vector<std::string>* mediaPaths,
                        std::vector<SetProblem>* problems);

// Opens every media file (read-only) with the index beside it, leaves out those that cannot be
// read (reported in `set->problems`) and lays out the rest. `name` is the set's name. 0, or
// kSetNoRecording when no recording remains. The files are closed again when it returns.
int32_t BuildRecordingSet(const std::vector<std::string>& mediaPaths, const std::string& name, RecordingSet* set);

// True when `path` names a folder (a set's argument rather than a recording).
bool IsSetFolder(const std::string& path);

// The name a set opened from `arguments` goes by: a folder's own name; for several files, the
// name of the folder of the first.
std::string SetNameFor(const std::vector<std::string>& arguments);

// ExpandSetArguments, then BuildRecordingSet named by SetNameFor: `set->problems` holds what
// either left out, and `found` (may be null) how many media files the arguments named.
int32_t OpenSetArguments(const std::vector<std::string>& arguments, RecordingSet* set, size_t* found);

// A set of the one pair, laid out without reading it: one segment of `recordCount` records, or of
// those before `cut` when it is cut short.
RecordingSet SingleRecordingSet(const std::string& mediaPath, const std::string& indexPath, int32_t recordCount,
                                const RecordingCut& cut = RecordingCut{});

// The recordings of `set` that are cut short, one line each: "PATH: cut short at ...".
std::vector<std::string> SetCutLines(const RecordingSet& set);

// The segment holding position `position` (0 .. recordCount - 1), searched from `hint` outwards
// first (the segment last used: reading moves through neighbours). segments.size() when none.
size_t SegmentOf(const RecordingSet& set, int32_t position, size_t hint = 0);

// The set's position of record `local` of part `part`; -1 when that record is left out of the set.
int32_t SetPositionOf(const RecordingSet& set, int32_t part, int32_t local);
