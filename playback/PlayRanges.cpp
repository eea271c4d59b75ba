/*
 * Merges the motion-search stretches into a sorted list with no overlaps, then walks each packet's
 * time through that list to decide whether it plays, jumps or ends. Next searches linearly and
 * relies on the list being sorted and joined, so JoinPlayRanges runs before Set. The cursor
 * remembers its last jump so that stragglers do not cause a second one.
 */
#include "playback/PlayRanges.h"

#include <algorithm>

void JoinPlayRanges(std::vector<PlayRange>* ranges)
{
    std::vector<PlayRange>& all = *ranges;
    // Equal starts are ordered by end, so the join below widens the earlier one to the later end.
    std::sort(all.begin(), all.end(), [](const PlayRange& a, const PlayRange& b) {
        return a.first != b.first ? a.first < b.first : a.last < b.last;
    });
    size_t kept = 0;
    for (const PlayRange& range : all) {
        if (range.last < range.first) {
            continue;   // not a stretch at all
        }
        // Overlapping or sharing an instant: {10,20} then {20,25} become {10,25}, which keeps the
        // earlier firstRecord and takes lastRecord along with the later end.
        if (kept > 0 && range.first <= all[kept - 1].last) {
            PlayRange& joined = all[kept - 1];
            if (range.last > joined.last) {
                joined.last = range.last;
                joined.lastRecord = range.lastRecord;
            }
            continue;
        }
        // Compacts in place: kept never passes the loop's position, so nothing unread is
        // overwritten.
        all[kept++] = range;
    }
    all.resize(kept);
}

void PlayRangeCursor::Set(std::vector<PlayRange> joined)
{
    ranges = std::move(joined);
    jumped = -1;
    jumpedDirection = 0;
}

int32_t PlayRangeCursor::Next(int64_t time, int32_t direction)
{
    if (ranges.empty()) {
        return kPlayRangeInside;
    }
    int32_t at = -1;
    if (direction > 0) {
        // The first stretch not yet over.
        const auto found = std::find_if(ranges.begin(), ranges.end(), [&](const PlayRange& r) { return r.last >= time; });
        if (found == ranges.end()) {
            jumped = static_cast<int32_t>(ranges.size()) - 1;
            jumpedDirection = direction;
            return kPlayRangeEnd;
        }
        at = static_cast<int32_t>(found - ranges.begin());
        if (found->first <= time) {
            return kPlayRangeInside;
        }
    } else {
        // The last stretch already begun.
        const auto found = std::find_if(ranges.rbegin(), ranges.rend(), [&](const PlayRange& r) { return r.first <= time; });
        if (found == ranges.rend()) {
            jumped = 0;
            jumpedDirection = direction;
            return kPlayRangeEnd;
        }
        // Reverse iterator to index: with three stretches and found at rbegin(), 3 - 1 gives 2.
        at = static_cast<int32_t>(ranges.rend() - found) - 1;
        if (found->last >= time) {
            return kPlayRangeInside;
        }
    }
    // A packet just before the stretch already jumped to, the same way, is a straggler of that
    // jump.
    if (at == jumped && direction == jumpedDirection) {
        return kPlayRangeInside;
    }
    jumped = at;
    jumpedDirection = direction;
    return kPlayRangeJump;
}
