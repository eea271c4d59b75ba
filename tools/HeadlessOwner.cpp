/*
 * Counts what playback hands each windowless view. CountingView tallies packets as audio or video
 * and sorts decode results into decoded, failed or dropped. HeadlessOwner makes those views when a
 * recording opens and gives playback each view's channel handler by index.
 */
#include "tools/HeadlessOwner.h"

#include "Tav/TavPacketUtil.h"

void CountingView::PacketHanded(const uint8_t* packet, uint32_t)
{
    if (TavIsAudio(packet)) {
        ++counts.audioPackets;
    } else {
        ++counts.videoPackets;
    }
}

void CountingView::PictureTaken(int32_t result)
{
    // Pictures that were not shown are left out of every count.
    if (result == kFeedNotShown) {
        return;   // a picture between key frames a slow view skipped, or one the display left out
    }
    if (result == kFeedPacketDropped) {
        ++counts.dropped;
    } else if (result < 0) {
        ++counts.failed;
    } else {
        ++counts.decoded;
    }
}

int32_t HeadlessOwner::CreateViews(int32_t count)
{
    // A count of zero or less keeps the current views and returns how many there are. Any single
    // channel that fails to create leaves viewsReady false.
    if (count > 0) {
        views.clear();
        viewsReady = true;
        for (int32_t i = 0; i < count; ++i) {
            views.push_back(std::make_unique<CountingView>());
            if (decode && views.back()->channel.Create() != 0) {
                viewsReady = false;
            }
        }
    }
    return static_cast<int32_t>(views.size());
}

ChannelHandler HeadlessOwner::ViewHandler(int32_t index)
{
    // An index out of range gets a handler of two null pointers.
    if (index < 0 || static_cast<size_t>(index) >= views.size()) {
        return ChannelHandler{nullptr, nullptr};
    }
    return views[static_cast<size_t>(index)]->channel.Handler();
}
