// Reverse play that shows every picture, at "Normal" and slower. Going backwards, a view cannot
// decode a picture without those before it in its group, so each view decodes a group forwards on
// the decode pool, keeps the pictures (its group picture cache) and shows them from the last to the
// first as the reading comes to them, each as forward play shows it. While a view shows one group,
// the group before it is decoded a few pictures at a time between reads: the workers stay busy with
// every view at once and the reading never waits for a whole group. A group larger than a view can
// keep is done in parts, each decoded from the key frame and keeping its last pictures first.
//
// Playback thread only. The plans are made as the loop begins and freed as it ends.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/RecordWalk.h"

class ChannelView;
class MediaFileMng;

class ReversePlayback {
public:
    ReversePlayback() = default;
    ~ReversePlayback();
    ReversePlayback(const ReversePlayback&) = delete;
    ReversePlayback& operator=(const ReversePlayback&) = delete;

    // For `viewCount` views; 0, or -1 when memory is short (reverse play then shows key frames).
    int32_t Allocate(int32_t viewCount);
    void Free();
    bool Ready() const { return packet != nullptr; }

    // Forgets every plan (what was queued has been dropped, or reverse play has ended) and gives
    // back the pictures the views kept for it.
    void Clear();

    // The reading, going backwards, has come to `record` (`packet`, `length`), a picture of the view
    // at `position` showing channel `channel`: it is due now. Queues its showing, decoding its group
    // first when no plan holds it (then the reading waits for the queue). 0, or a read's error.
    int32_t ShowDue(MediaFileMng& manager, ChannelView* view, int32_t position, int32_t channel, int32_t record,
                    const uint8_t* packetRead, uint32_t length);
    // Reverse play begins: each view whose picture is `records[i]` (-1: none) decodes the group up to
    // it, one picture of every view in turn so that the workers decode every view at once. Views
    // without a window's channel view (`views[i]` null) are left out. 0, or a read's error.
    int32_t Begin(MediaFileMng& manager, ChannelView* const* views, const int32_t* channels, const int32_t* records,
                  int32_t count);
    // Between reads: hands every view a few pictures of the group it shows next, as its queue has
    // room. A group that cannot be read is given up: the view plans again when its picture is due.
    void HandAhead(MediaFileMng& manager);
    // The view at `position` was handed a picture as play hands it: its decoder left the plan's
    // group, so its next picture due starts a new plan. What it keeps stays.
    void ForgetView(int32_t position);

private:
    // Some pictures of one group: decoded from its key frame up to the last, the pictures from
    // `keepFrom` on kept. `next`: the next one to hand the view.
    struct Part {
        GroupRecords group;
        int32_t keepFrom = 0;
        int32_t next = 0;
        bool planned = false;
    };
    // A view's plan: the part it shows now and the one it decodes ahead.
    struct Plan {
        ChannelView* view = nullptr;
        int32_t channel = -1;
        Part* shown = nullptr;
        Part* ahead = nullptr;
        int32_t capacity = 0;   // pictures the view keeps at most
    };

    static int32_t IndexOf(const Part& part, int32_t record);
    static bool Keeps(const Part& part, int32_t record);
    // Hands the view the part's pictures up to index `last` (the one at `show` shown once decoded),
    // waiting for the queue; or, not `wait`, a few while the queue has room.
    int32_t Hand(MediaFileMng& manager, Plan& plan, Part& part, int32_t last, int32_t show, bool wait);
    // A new plan for the view whose picture `record` is due: its group up to it, none handed yet.
    int32_t PlanFrom(MediaFileMng& manager, Plan& plan, int32_t record);
    // The part before the one shown, within what the view can keep besides it; none when full.
    int32_t PlanAhead(MediaFileMng& manager, Plan& plan, int32_t dueIndex);

    std::vector<Plan> plans;
    std::vector<Part> parts;   // two a view
    uint8_t* packet = nullptr; // the pictures handed ahead are read here, not into the reading's buffer
};
