#include "playback/ReversePlayback.h"

#include <algorithm>
#include <new>

#include "playback/ChannelView.h"
#include "recording/MediaFileMng.h"

namespace {

// Pictures a view is handed ahead at each read, so that without workers (decoding on the reading
// thread) a group is spread over many reads.
constexpr int32_t kAheadPerRead = 2;
// What a view keeps when it has shown no picture yet to measure.
constexpr int32_t kUnmeasuredCapacity = 16;

}  // namespace

ReversePlayback::~ReversePlayback()
{
    Free();
}

int32_t ReversePlayback::Allocate(int32_t viewCount)
{
    Free();
    const auto count = static_cast<size_t>(std::max(viewCount, 0));
    try {
        plans.assign(count, Plan{});
        parts.assign(2 * count, Part{});
    } catch (...) {
        Free();
        return -1;
    }
    packet = new (std::nothrow) uint8_t[kMediaReadCapacity];
    if (packet == nullptr) {
        Free();
        return -1;
    }
    for (size_t i = 0; i < count; ++i) {
        plans[i].shown = &parts[2 * i];
        plans[i].ahead = &parts[2 * i + 1];
    }
    return 0;
}

void ReversePlayback::Free()
{
    std::vector<Plan>().swap(plans);
    std::vector<Part>().swap(parts);
    delete[] packet;
    packet = nullptr;
}

void ReversePlayback::Clear()
{
    for (Plan& plan : plans) {
        if (plan.view != nullptr && (plan.shown->planned || plan.ahead->planned)) {
            plan.view->DropHeld();
        }
        plan.shown->planned = false;
        plan.ahead->planned = false;
        plan.view = nullptr;
    }
}

void ReversePlayback::ForgetView(int32_t position)
{
    if (position >= 0 && static_cast<size_t>(position) < plans.size()) {
        plans[position].shown->planned = false;
        plans[position].ahead->planned = false;
    }
}

int32_t ReversePlayback::IndexOf(const Part& part, int32_t record)
{
    const int32_t* end = part.group.records + part.group.count;
    const int32_t* at = std::lower_bound(part.group.records, end, record);
    return at != end && *at == record ? static_cast<int32_t>(at - part.group.records) : -1;
}

bool ReversePlayback::Keeps(const Part& part, int32_t record)
{
    return part.planned && part.group.count > 0 && record >= part.group.records[part.keepFrom] &&
           record <= part.group.records[part.group.count - 1];
}

int32_t ReversePlayback::ShowDue(MediaFileMng& manager, ChannelView* view, int32_t position, int32_t channel,
                                 int32_t record, const uint8_t* packetRead, uint32_t length)
{
    if (view == nullptr || position < 0 || static_cast<size_t>(position) >= plans.size() || !Ready()) {
        return 0;
    }
    Plan& plan = plans[position];
    if (plan.view != view || plan.channel != channel) {
        ForgetView(position);
        plan.view = view;
        plan.channel = channel;
    }
    if (!Keeps(*plan.shown, record) && Keeps(*plan.ahead, record)) {
        std::swap(plan.shown, plan.ahead);   // the group decoded ahead comes to be shown
        plan.ahead->planned = false;
    }
    int32_t at = Keeps(*plan.shown, record) ? IndexOf(*plan.shown, record) : -1;
    if (at < 0) {
        const int32_t planned = PlanFrom(manager, plan, record);
        if (planned != 0) {
            return planned == kMediaNoMoreData ? 0 : planned;   // no key frame within reach: it stays
        }
        at = plan.shown->group.count - 1;
    }
    Part& part = *plan.shown;
    if (at >= part.next) {
        // Due before it was handed: the reading waits for the queue, the picture shows once decoded.
        const int32_t handed = Hand(manager, plan, part, at, at, true);
        if (handed != 0) {
            return handed;
        }
    } else {
        view->QueueShowKept(record, packetRead, length);
    }
    return plan.ahead->planned ? 0 : PlanAhead(manager, plan, at);
}

void ReversePlayback::HandAhead(MediaFileMng& manager)
{
    for (Plan& plan : plans) {
        Part& part = *plan.ahead;
        if (plan.view != nullptr && part.planned && part.next < part.group.count) {
            Hand(manager, plan, part, std::min(part.next + kAheadPerRead, part.group.count) - 1, -1, false);
        }
    }
}

int32_t ReversePlayback::Hand(MediaFileMng& manager, Plan& plan, Part& part, int32_t last, int32_t show, bool wait)
{
    const int32_t key = part.group.records[0];
    for (; part.next <= last; ++part.next) {
        const int32_t at = part.next;
        if (!wait && !plan.view->KeepQueueHasRoom()) {
            return 0;
        }
        const int32_t length = manager.ReadPacketIn(part.group.part, part.group.offsets[at], packet);
        if (length <= 0) {
            part.planned = false;
            return length < 0 ? length : kMediaReadFailed;
        }
        if (!plan.view->QueueKeep(key, part.group.records[at], packet, static_cast<uint32_t>(length),
                                  at >= part.keepFrom, at == show, wait)) {
            return 0;
        }
    }
    return 0;
}

int32_t ReversePlayback::PlanFrom(MediaFileMng& manager, Plan& plan, int32_t record)
{
    Part& part = *plan.shown;
    part.planned = false;
    plan.ahead->planned = false;
    const int32_t walked = CollectGroupRecords(manager, record, plan.channel, &part.group);
    if (walked != 0) {
        return walked;
    }
    const int32_t measured = plan.view->KeepCapacity();
    plan.capacity = measured > 0 ? measured : kUnmeasuredCapacity;
    part.keepFrom = std::max(0, part.group.count - plan.capacity);
    part.next = 0;
    part.planned = true;
    return 0;
}

int32_t ReversePlayback::Begin(MediaFileMng& manager, ChannelView* const* views, const int32_t* channels,
                               const int32_t* records, int32_t count)
{
    int32_t longest = 0;
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < plans.size(); ++i) {
        Plan& plan = plans[static_cast<size_t>(i)];
        ForgetView(i);
        plan.view = views[i];
        plan.channel = channels[i];
        if (plan.view == nullptr || records[i] < 0) {
            continue;
        }
        const int32_t planned = PlanFrom(manager, plan, records[i]);
        if (planned != 0 && planned != kMediaNoMoreData) {
            return planned;
        }
        longest = std::max(longest, plan.shown->planned ? plan.shown->group.count : 0);
    }
    // The picture each view shows is decoded again, to be kept, not shown again.
    for (int32_t at = 0; at < longest; ++at) {
        for (Plan& plan : plans) {
            Part& part = *plan.shown;
            if (plan.view != nullptr && part.planned && at < part.group.count) {
                const int32_t handed = Hand(manager, plan, part, at, -1, true);
                if (handed != 0) {
                    return handed;
                }
            }
        }
    }
    return 0;
}

int32_t ReversePlayback::PlanAhead(MediaFileMng& manager, Plan& plan, int32_t dueIndex)
{
    const Part& shown = *plan.shown;
    Part& ahead = *plan.ahead;
    // Measured again: the pictures kept since tell their size better than the frame did.
    const int32_t measured = plan.view->KeepCapacity();
    plan.capacity = measured > 0 ? std::min(plan.capacity, measured) : plan.capacity;
    // The pictures of the shown part still to come, and the one due, stay kept meanwhile.
    const int32_t room = plan.capacity - (dueIndex - shown.keepFrom) - 1;
    if (room < std::max(1, plan.capacity / 2)) {
        return 0;   // again once more of them are shown: parts too small would decode a group often
    }
    ahead.group.count = 0;
    if (shown.keepFrom > 0) {
        // The first pictures of a group too large to keep at once: decoded again from its key frame.
        ahead.group.part = shown.group.part;
        ahead.group.count = shown.keepFrom;
        std::copy(shown.group.records, shown.group.records + shown.keepFrom, ahead.group.records);
        std::copy(shown.group.offsets, shown.group.offsets + shown.keepFrom, ahead.group.offsets);
    } else {
        int32_t before = -1;
        int32_t walked = FindChannelVideoRecord(manager, shown.group.records[0], -1, plan.channel, &before);
        if (walked == 0) {
            walked = CollectGroupRecords(manager, before, plan.channel, &ahead.group);
        }
        if (walked != 0 && walked != kMediaNoMoreData) {
            return walked;
        }
        if (walked != 0) {
            ahead.group.count = 0;   // the recording's first group, or none within reach: nothing ahead
        }
    }
    ahead.keepFrom = std::max(0, ahead.group.count - room);
    ahead.next = 0;
    ahead.planned = true;
    return 0;
}
