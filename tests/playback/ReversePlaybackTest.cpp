// Reverse play at "Normal" shows every picture of every view, last to first, each byte for byte
// the picture forward play showed; pausing on the way leaves every view on the instant exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "playback/ChannelView.h"
#include "playback/DecodePool.h"
#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "playback/RegisterViews.h"
#include "playback/WorkerPause.h"
#include "recording/RecordingWriter.h"
#include "tests/playback/ListeningViews.h"
#include "tests/support/TempDir.h"
#include "tests/video/VideoFixtures.h"
#include "video/JpegEncoder.h"

namespace {

constexpr int32_t kFrames = 40;   // 1.6 s at 25 a second

struct Shown {
    std::string caption;
    std::vector<uint8_t> pixels;
};

// Every picture the view showed, in order.
class PictureLog : public ListeningView {
public:
    void PictureTaken(int32_t result) override
    {
        if (result < 0 || result == kFeedPacketDropped || result == kFeedNotShown) {
            return;
        }
        const DecodedFrame& frame = channel.feed.Frame();
        pictures.push_back(Shown{channel.feed.Caption(), std::vector<uint8_t>(frame.pixels, frame.pixels +
                                                              static_cast<size_t>(frame.width) * frame.height * 3)});
    }
    std::vector<Shown> pictures;
};

struct Camera {
    VideoCodecId codec;
    uint32_t keyInterval;
};

// H.264 in groups of 12 and 7, MPEG-4 in one group of 40 (larger than a part kept at once in the
// views' smallest budget below), and JPEG, each picture its own.
const Camera kCameras[] = {{kVideoCodecH264, 12}, {kVideoCodecMpeg4, 40}, {kVideoCodecJpeg, 1}, {kVideoCodecH264, 7}};

void WriteCameras(const std::string& media, const std::string& index)
{
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(media, index), 0);
    std::vector<std::vector<std::vector<uint8_t>>> streams;
    for (const Camera& camera : kCameras) {
        if (camera.codec != kVideoCodecJpeg) {
            streams.push_back(StreamPacketsOf(camera.codec, 64, 48, kFrames, camera.keyInterval));
            continue;
        }
        std::vector<std::vector<uint8_t>> packets;
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            const std::vector<uint8_t> picture = PatternPicture(64, 48, static_cast<uint32_t>(frame), 3);
            std::vector<uint8_t> jpeg;
            EncodeJpeg(picture.data(), 64, 48, 80, false, &jpeg);
            packets.push_back(jpeg);
        }
        streams.push_back(packets);
    }
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        for (size_t c = 0; c < streams.size(); ++c) {
            PacketSpec spec;
            spec.channel = static_cast<uint16_t>(c + 1);
            spec.second = static_cast<uint8_t>(frame / 25);
            spec.hundredths = static_cast<uint8_t>(frame % 25 * 4);
            const std::vector<uint8_t>& coded = streams[c][static_cast<size_t>(frame)];
            spec = CodedPacketSpec(spec, kCameras[c].codec, coded);
            ASSERT_GE(writer.WritePacket(spec, 0x00), 0);
        }
    }
    ASSERT_EQ(writer.Close(), 0);
}

struct Played {
    std::vector<std::vector<Shown>> forward;    // by view
    std::vector<std::vector<Shown>> backward;
    std::vector<std::string> captionsAtPause;   // each view's caption where reverse play was paused
};

// Plays the whole recording forwards at the top speed, then backwards at `rate` to the start on
// `workers` workers (0: on the playback thread). With `pauseAfterMs`, reverse play is paused once
// that long and goes on.
Played PlayBothWays(const std::string& media, const std::string& index, int32_t workers, int32_t rate,
                    int32_t pauseAfterMs = 0)
{
    Played played;
    PlaybackEngine* engine = CreateEngineOn(workers);
    {
        ChannelViewsOwner<PictureLog> owner(engine->lcid2Callback);
        ConnectPlaybackEngine(engine, &owner, nullptr, nullptr);
        QelSmartHandler& handler = *engine->smartHandler;
        handler.stepViews = &owner;
        EXPECT_EQ(handler.mediaFileMng.Open(media.c_str(), index.c_str()), 0);
        RegisterChannelViews(&owner, handler.mediaFileMng, engine->viewLinks);
        for (auto& view : owner.views) {
            // A budget of 30 pictures of 64 x 48: the group of 40 is kept in two parts.
            view->channel.feed.heldPictures.SetBudget(30 * 64 * 48 * 2);
        }
        handler.rate = kFastestRate;
        QelSmartControlThread& control = *engine->controlThread;
        uint32_t pauses = control.workerPauses.load();
        control.SetSmartHandler(&handler);
        control.BeginThread();
        EXPECT_EQ(WaitForWorkerPause(control, pauses, 60000), kWorkerPaused);
        for (auto& view : owner.views) {
            played.forward.push_back(std::move(view->pictures));
            view->pictures.clear();
        }
        handler.rate = rate;
        handler.stepMode = 0;
        handler.playMode = kPlayBackward;
        if (pauseAfterMs > 0) {
            pauses = control.workerPauses.load();
            control.ResumeThread();
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseAfterMs));
            control.SuspendThread();
            EXPECT_EQ(WaitForWorkerPause(control, pauses, 60000), kWorkerPaused);
            for (auto& view : owner.views) {
                played.captionsAtPause.push_back(view->channel.feed.Caption());
            }
        }
        pauses = control.workerPauses.load();
        control.ResumeThread();
        EXPECT_EQ(WaitForWorkerPause(control, pauses, 60000), kWorkerPaused);
        for (auto& view : owner.views) {
            played.backward.push_back(std::move(view->pictures));
        }
        control.EndThread();
        control.WaitThreadEnd();
    }
    DestroyPlaybackEngine(engine);
    return played;
}

}  // namespace

class ReversePlaybackTest : public testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        media = dir.File("four.kvr");
        index = dir.File("four.idx");
        WriteCameras(media, index);
    }
    TempDir dir;
    std::string media;
    std::string index;
};

INSTANTIATE_TEST_SUITE_P(Workers, ReversePlaybackTest, testing::Values(0, 2));

TEST_P(ReversePlaybackTest, NormalShowsEveryPictureBackwardsAsForwardPlayShowedIt)
{
    const Played played = PlayBothWays(media, index, GetParam(), kNormalRate);
    ASSERT_EQ(played.forward.size(), std::size(kCameras));
    for (size_t v = 0; v < played.forward.size(); ++v) {
        SCOPED_TRACE("view " + std::to_string(v));
        const std::vector<Shown>& forward = played.forward[v];
        ASSERT_EQ(forward.size(), static_cast<size_t>(kFrames));
        std::map<std::string, size_t> order;
        for (size_t i = 0; i < forward.size(); ++i) {
            order[forward[i].caption] = i;
        }
        // Every picture before the last, from the last to the first (the last one, shown where
        // forward play ended, may come again as reverse play begins).
        std::vector<size_t> seen;
        for (const Shown& picture : played.backward[v]) {
            const auto at = order.find(picture.caption);
            ASSERT_NE(at, order.end()) << picture.caption;
            EXPECT_TRUE(picture.pixels == forward[at->second].pixels) << picture.caption;
            seen.push_back(at->second);
        }
        if (!seen.empty() && seen.front() == static_cast<size_t>(kFrames - 1)) {
            seen.erase(seen.begin());
        }
        std::vector<size_t> expected;
        for (int32_t i = kFrames - 2; i >= 0; --i) {
            expected.push_back(static_cast<size_t>(i));
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST_P(ReversePlaybackTest, FasterThanNormalShowsKeyFramesAndAPauseSettlesOnTheInstant)
{
    const Played played = PlayBothWays(media, index, GetParam(), 4 * kNormalRate, 150);
    ASSERT_EQ(played.captionsAtPause.size(), std::size(kCameras));
    for (size_t v = 0; v < played.forward.size(); ++v) {
        SCOPED_TRACE("view " + std::to_string(v));
        // Paused, every view shows the picture of one instant, whatever key frame it showed last.
        EXPECT_EQ(played.captionsAtPause[v], played.captionsAtPause[0]);
        if (kCameras[v].codec == kVideoCodecJpeg) {
            continue;
        }
        // Playing, only key frames are shown; pausing decodes the group of the instant up to it.
        const auto indexOf = [&](const std::string& caption) {
            size_t at = 0;
            while (at < played.forward[v].size() && played.forward[v][at].caption != caption) {
                ++at;
            }
            return at;
        };
        const size_t paused = indexOf(played.captionsAtPause[v]);
        ASSERT_LT(paused, played.forward[v].size());
        const size_t pausedKey = paused - paused % kCameras[v].keyInterval;
        for (const Shown& picture : played.backward[v]) {
            const size_t at = indexOf(picture.caption);
            if (at % kCameras[v].keyInterval != 0) {
                EXPECT_TRUE(at >= pausedKey && at <= paused) << picture.caption;
            }
        }
    }
}
