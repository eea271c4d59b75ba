// What a channel view asks of whoever shows it: a window repaints, plays the audio and moves the
// position shown; a headless owner may only count. Each call is made on the thread named.
#pragma once

#include <cstdint>

#include "video/CameraFeed.h"

class Event;

class ChannelListener {
public:
    virtual ~ChannelListener() = default;

    // Playback thread: a packet of the channel was handed over, before anything is done with it.
    virtual void PacketHanded(const uint8_t* /*packet*/, uint32_t /*length*/) {}
    // The thread that decodes: how the picture is to be made (sizes, overlay composer).
    virtual FeedSettings PictureSettings() { return FeedSettings{}; }
    // The thread that decodes: a video packet was taken by the feed with `result` (TakeVideo's).
    virtual void PictureTaken(int32_t /*result*/) {}
    // Any thread: the picture, caption or dimming changed.
    virtual void Repaint() {}
    // Playback thread: an audio packet of the channel; `playbackStop` ends any wait (may be null).
    virtual void PlayAudio(const uint8_t* /*packet*/, uint32_t /*length*/, const Event* /*playbackStop*/) {}
    // The caption changed: the position shown is now `record`.
    virtual void ReportPosition(int32_t /*record*/) {}
};
