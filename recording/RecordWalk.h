// Walks over the index of an open recording by record number, for the exact steps of the playback
// thread: the neighbouring video record of one channel or of any, each channel's last picture or
// key frame at or before a record, and the records of the group of pictures that leads from a key
// frame to a given record. The manager's read positions are left anywhere:
// the caller reads the record it ends at with ReadAt. The walk back to a key frame also serves
// readers other than the manager (the export's plan) through a WalkSource.
#pragma once

#include <cstdint>
#include <functional>

#include "recording/IndexRecord.h"

class MediaFileMng;

// Longest group of pictures an exact step decodes through.
constexpr int32_t kMaxGroupRecords = 1024;
// How far back a synchronised seek looks for each channel's last picture, in records.
constexpr int32_t kSyncSearchRecords = 1 << 16;

struct GroupRecords {
    int32_t count = 0;                        // key frame first, the target last
    int32_t part = 0;                         // the recording of a set they all lie in
    int32_t records[kMaxGroupRecords] = {};
    uint32_t offsets[kMaxGroupRecords] = {};
};

// The nearest video record of `channelNumber` after `from` (direction 1) or before it (-1), `from`
// itself excluded, into `found`. 0; kMediaNoMoreData when there is none; kMediaIndexFailed.
int32_t FindChannelVideoRecord(MediaFileMng& manager, int32_t from, int32_t direction, int32_t channelNumber,
                               int32_t* found);

// The nearest video record of any channel whose time lies after `instant` (direction 1) or before it
// (-1), walking from `from` (excluded) that way, into `found`; records of `instant` itself are
// passed over. 0; kMediaNoMoreData when there is none within kSyncSearchRecords; kMediaIndexFailed
// or kMediaReadFailed.
int32_t FindVideoRecordAcross(MediaFileMng& manager, int32_t from, int32_t direction, int64_t instant,
                              int32_t* found);

// The time record `position`'s caption shows (UTC hundredths since 1970) into `hundredths`, from
// its index record and packet header alone; -1 when the header gives none. 0, kMediaIndexFailed
// or kMediaReadFailed.
int32_t RecordWallClock(MediaFileMng& manager, int32_t position, int64_t* hundredths);

// For each of `count` channel numbers, the last video record at or before `position` into
// `records`; -1 for a channel with none within kSyncSearchRecords. One walk back over the index
// for all of them. 0, or kMediaIndexFailed.
int32_t FindChannelsAtOrBefore(MediaFileMng& manager, int32_t position, const int32_t* channelNumbers, int32_t count,
                               int32_t* records);

// What a walk back reads, whatever holds the recording.
class WalkSource {
public:
    virtual ~WalkSource() = default;
    // Record `position` into `record`. 0, or kMediaIndexFailed.
    virtual int32_t RecordAt(int32_t position, IndexRecord* record) = 0;
    // The 60-byte header of the packet of record `position` (at `offset`). 0, or kMediaReadFailed.
    virtual int32_t HeaderAt(int32_t position, uint32_t offset, uint8_t* header) = 0;
    // The recording of a set holding `position`.
    virtual int32_t PartOf(int32_t position) = 0;
    virtual int32_t RecordCount() = 0;
};

// What a walk back to a key frame passes over and how far it goes.
struct GroupWalkRule {
    int32_t channelNumber = -1;
    int32_t maxPictures = kMaxGroupRecords;   // pictures taken before giving up
    bool onePart = true;                      // never into another recording of a set
    bool passUnreadable = false;              // a picture whose header cannot be read is passed over
    // A record whose header is no picture of the channel, though the index files it so, is
    // passed over. Playback takes the index's word: its group always ends at its target.
    bool matchHeader = false;
};

// Called with each picture taken, from the target back to the key frame, which comes last.
using GroupPictureVisitor = std::function<void(int32_t position, uint32_t offset, const uint8_t* header)>;

// Walks back from `target` over the pictures of the rule's channel (its video records) to the
// nearest key frame (TavIsKeyFrame), into `key`. 0; kMediaNoMoreData when the rule ends the walk
// first; kMediaIndexFailed; kMediaReadFailed with `failed` (may be null) set to the record whose
// header cannot be read.
int32_t WalkBackToKeyFrame(WalkSource& source, int32_t target, const GroupWalkRule& rule,
                           const GroupPictureVisitor& visit, int32_t* key, int32_t* failed);

// The video records of `channelNumber` from the key frame at or before `target` up to `target`,
// all in target's recording of a set (`offsets` are in its media file).
// 0; kMediaNoMoreData when no key frame lies within kMaxGroupRecords of the channel's pictures;
// kMediaIndexFailed or kMediaReadFailed.
int32_t CollectGroupRecords(MediaFileMng& manager, int32_t target, int32_t channelNumber, GroupRecords* group);

// Where a key frame lies: its record (-1: none), the recording of a set holding it, its offset there.
struct KeyFrameAt {
    int32_t record = -1;
    int32_t part = 0;
    uint32_t offset = 0;
};

// For each of `count` channel numbers whose `wanted` is set, the last key frame at or before
// `position` into `keys` (record -1: none within kSyncSearchRecords); the others are left as they
// are. One walk back over the index for all of them, reading only their pictures' headers. 0,
// kMediaIndexFailed or kMediaReadFailed.
int32_t FindKeyFramesAtOrBefore(MediaFileMng& manager, int32_t position, const int32_t* channelNumbers,
                                const bool* wanted, int32_t count, KeyFrameAt* keys);
