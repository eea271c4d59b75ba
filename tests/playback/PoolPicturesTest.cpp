// Pictures decoded on the pool are those of one thread: every view's frames, in play forwards at
// the top speed, byte for byte whatever the number of workers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "playback/ChannelListener.h"
#include "playback/ChannelView.h"
#include "playback/DecodePool.h"
#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "playback/RegisterViews.h"
#include "playback/WorkerPause.h"
#include "recording/QelSmartLcid2Callback.h"
#include "recording/RecordingWriter.h"
#include "tests/playback/ListeningViews.h"
#include "tests/support/TempDir.h"
#include "tests/video/VideoFixtures.h"
#include "video/CameraFeed.h"
#include "video/JpegEncoder.h"

namespace {

constexpr int32_t kFrames = 15;

// The player's channel view without a window, and every picture it showed.
class PictureLog : public ListeningView {
public:
    // Results below zero are skipped; otherwise both the decoded frame and the display-size
    // picture are copied out of the feed, because the feed reuses those buffers for the next
    // picture.
    void PictureTaken(int32_t result) override
    {
        if (result < 0) {
            return;
        }
        CameraFeed& feed = channel.feed;
        const DecodedFrame& frame = feed.Frame();
        // The decoded frame is taken as 3 bytes a pixel, so a 64 x 48 picture gives 9216 bytes;
        // the product is taken in size_t.
        pictures.emplace_back(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height * 3);
        shown.emplace_back(feed.shown.pixels,
                           feed.shown.pixels + static_cast<size_t>(feed.shown.width) * feed.shown.height * kShownBytesPerPixel);
    }
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<std::vector<uint8_t>> shown;
};


// Nine channels: JPEG, MPEG-4 and H.264 in turn, two picture sizes, a key frame every 5 pictures.
void WriteNineChannels(const std::string& media, const std::string& index)
{
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(media, index), 0);
    std::vector<std::vector<std::vector<uint8_t>>> streams;
    for (uint16_t channel = 1; channel <= 9; ++channel) {
        // Even channels are 96 x 64 and odd ones 64 x 48, so every codec appears at both sizes.
        const uint32_t width = channel % 2 == 0 ? 96 : 64;
        const uint32_t height = channel % 2 == 0 ? 64 : 48;
        // Channel modulo 3 picks the codec: channels 1, 4 and 7 get JPEG, 2, 5 and 8 MPEG-4, and
        // 3, 6 and 9 H.264.
        const VideoCodecId codec = channel % 3 == 1 ? kVideoCodecJpeg : channel % 3 == 2 ? kVideoCodecMpeg4 : kVideoCodecH264;
        std::vector<std::vector<uint8_t>> packets;
        // Each JPEG picture is encoded from its own pattern for that frame and channel, so every
        // JPEG picture is a key frame of its own.
        if (codec == kVideoCodecJpeg) {
            for (int32_t frame = 0; frame < kFrames; ++frame) {
                const std::vector<uint8_t> picture = PatternPicture(width, height, static_cast<uint32_t>(frame), channel);
                std::vector<uint8_t> jpeg;
                EncodeJpeg(picture.data(), width, height, 80, false, &jpeg);
                packets.push_back(jpeg);
            }
        } else {
            packets = StreamPacketsOf(codec, width, height, kFrames, 5);
        }
        streams.push_back(packets);
    }
    // Packets are written frame by frame with all nine channels inside each frame, so the file is
    // in time order.
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        for (uint16_t channel = 1; channel <= 9; ++channel) {
            // Channels 1 to 4 of units 0, 1 and 2.
            PacketSpec spec;
            // Channels 1 to 9 map to four channels per unit: channel 5 becomes unit 1, channel 1,
            // and channel 9 becomes unit 2, channel 1.
            spec.unit = static_cast<uint16_t>((channel - 1) / 4);
            spec.channel = static_cast<uint16_t>((channel - 1) % 4 + 1);
            // Frames are 100 ms apart: frame 13 gives second 1, hundredths 30.
            spec.second = static_cast<uint8_t>(frame / 10);
            spec.hundredths = static_cast<uint8_t>(frame % 10 * 10);
            const std::vector<uint8_t>& coded = streams[channel - 1][static_cast<size_t>(frame)];
            spec = CodedPacketSpec(spec, channel % 3 == 1 ? kVideoCodecJpeg : kVideoCodecH264, coded);
            ASSERT_GE(writer.WritePacket(spec, 0x00), 0);
        }
    }
    ASSERT_EQ(writer.Close(), 0);
}

// Every view's pictures and display-size pictures after playing the whole recording at the top
// speed on `workers` workers (0: on the playback thread).
std::vector<std::unique_ptr<PictureLog>> PlayWith(int32_t workers, const std::string& media, const std::string& index)
{
    return PlayThrough<PictureLog>(media, index, workers, kFastestRate);
}

}  // namespace

TEST(PoolPicturesTest, EveryPictureIsTheSameOnAnyNumberOfWorkers)
{
    TempDir dir;
    const std::string media = dir.File("nine.kvr");
    const std::string index = dir.File("nine.idx");
    WriteNineChannels(media, index);
    // Zero workers decodes on the playback thread, and that run serves as the reference for the
    // others.
    const auto reference = PlayWith(0, media, index);
    ASSERT_EQ(reference.size(), 9u);
    for (const auto& view : reference) {
        // Each of the nine views must hold all 15 pictures, so a dropped picture fails here before
        // any bytes are compared.
        ASSERT_EQ(view->pictures.size(), static_cast<size_t>(kFrames));
    }
    // The same recording is played again on 1, 2 and 4 workers. Each view's pictures must match
    // the reference in count, and in bytes at every position.
    for (const int32_t workers : {1, 2, 4}) {
        const auto views = PlayWith(workers, media, index);
        ASSERT_EQ(views.size(), reference.size());
        for (size_t v = 0; v < views.size(); ++v) {
            ASSERT_EQ(views[v]->pictures.size(), reference[v]->pictures.size()) << workers << " workers, view " << v;
            for (size_t p = 0; p < views[v]->pictures.size(); ++p) {
                EXPECT_TRUE(views[v]->pictures[p] == reference[v]->pictures[p])
                    << workers << " workers, view " << v << ", picture " << p;
                EXPECT_TRUE(views[v]->shown[p] == reference[v]->shown[p])
                    << workers << " workers, view " << v << ", display-size picture " << p;
            }
        }
    }
}
