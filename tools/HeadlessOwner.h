// The views' owner for kvrtool: channel views without a window, each of which counts the packets
// handed to it and, when asked to, decodes its video as a camera view does (on the engine's decode
// pool, as the player's views do), and the registry they are registered in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "playback/ChannelListener.h"
#include "playback/ChannelView.h"
#include "playback/ViewOwner.h"

class QelSmartLcid2Callback;

struct ViewCounts {
    int64_t videoPackets = 0;
    int64_t audioPackets = 0;
    int64_t decoded = 0;   // video packets decoded (only when the view decodes)
    int64_t failed = 0;    // video packets the decoder refused
    int64_t dropped = 0;   // video packets the sequence check dropped before decoding
};

// The decode counts are written by the pool's workers: read them once the pool is idle. The
// playback loop leaves nothing queued when it ends, so a view may outlive the pool.
class CountingView : public ChannelListener {
public:
    CountingView() { channel.Listen(this); }

    void PacketHanded(const uint8_t* packet, uint32_t length) override;
    void PictureTaken(int32_t result) override;

    ViewCounts counts;
    ChannelView channel;   // its feed is made only for views that decode
};

class HeadlessOwner : public ViewOwner {
public:
    // With `decode`, each view gets its own frame buffer, decoder and queue when it is made.
    explicit HeadlessOwner(QelSmartLcid2Callback* registry, bool decode = false) : registry(registry), decode(decode)
    {
    }

    int32_t CreateViews(int32_t count) override;
    ChannelHandler ViewHandler(int32_t index) override;
    QelSmartLcid2Callback* Registry() override { return registry; }

    // False when a decoding view could not get its frame buffer or decoder.
    bool ViewsReady() const { return viewsReady; }

    // Views are made by CreateViews, as a recording opens, and live as long as the owner.
    std::vector<std::unique_ptr<CountingView>> views;

private:
    QelSmartLcid2Callback* registry;
    bool decode;
    bool viewsReady = true;
};
