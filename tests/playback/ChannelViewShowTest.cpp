// A view on a screen shows at most its cap of pictures a wall second, and what it shows (the
// picture at both sizes, its caption, its overlay and its record) always belongs to one packet;
// the last picture decoded is shown when playback pauses. Key frames only shows the key frames as
// a full decode gives them, and steps stay exact under it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "playback/ChannelListener.h"
#include "playback/ChannelView.h"
#include "playback/DecodePool.h"
#include "recording/CaptionText.h"
#include "tests/support/DrivenClock.h"
#include "tests/video/EventFixtures.h"
#include "tests/video/VideoFixtures.h"
#include "video/BuiltInLogComposer.h"
#include "video/ComposerLayout.h"
#include "video/FrameDecoder.h"
#include "video/JpegEncoder.h"

namespace {

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;
constexpr uint32_t kScreenRate = 60;

// Comment segments of the largest size right after a JPEG stream's start: a longer packet that
// decodes to the same picture.
std::vector<uint8_t> PaddedJpeg(const std::vector<uint8_t>& jpeg, uint32_t comments)
{
    std::vector<uint8_t> padded(jpeg.begin(), jpeg.begin() + 2);
    for (uint32_t i = 0; i < comments; ++i) {
        padded.insert(padded.end(), {0xFF, 0xFE, 0xFF, 0xFF});
        padded.insert(padded.end(), 0xFFFF - 2, static_cast<uint8_t>('k'));
    }
    padded.insert(padded.end(), jpeg.begin() + 2, jpeg.end());
    return padded;
}

// `count` pictures a hundredth of a second apart, each with an event whose text names it. JPEG
// pictures get `jpegComments` comment segments of 64 KB.
std::vector<std::vector<uint8_t>> DatedPackets(VideoCodecId codec, uint32_t count, uint32_t keyInterval,
                                               uint32_t jpegComments = 0)
{
    const auto coded = codec == kVideoCodecJpeg ? std::vector<std::vector<uint8_t>>{}
                                                : StreamPacketsOf(codec, kWidth, kHeight, count, keyInterval);
    std::vector<std::vector<uint8_t>> packets;
    for (uint32_t i = 0; i < count; ++i) {
        PacketSpec spec = EventPacket(0, i, EventOf(kEventKindNote, 0, 0, "picture " + std::to_string(i)));
        if (codec == kVideoCodecJpeg) {
            std::vector<uint8_t> jpeg;
            EncodeJpeg(PatternPicture(kWidth, kHeight, i).data(), kWidth, kHeight, 80, false, &jpeg);
            spec = MakeJpegPacketSpec(spec, PaddedJpeg(jpeg, jpegComments));
        } else {
            spec.type = coded[i][0];
            spec.sequence = coded[i][1];
            spec.payload = PayloadOf(coded[i]);
        }
        packets.push_back(BuildPacket(spec));
    }
    return packets;
}

// What a view shows: its picture at its own size and at the size it is drawn, caption and overlay.
struct Shown {
    std::vector<uint8_t> frame;
    std::vector<uint8_t> drawn;
    std::string caption;
    std::string overlay;
    bool operator==(const Shown&) const = default;
};

Shown ShownBy(CameraFeed& feed)
{
    std::lock_guard<std::recursive_mutex> guard(feed.lock);
    const auto bytes = [](const DecodedFrame& frame, uint32_t perPixel) {
        return std::vector<uint8_t>(frame.pixels,
                                    frame.pixels + static_cast<size_t>(frame.width) * frame.height * perPixel);
    };
    return Shown{bytes(feed.Frame(), 3),
                 feed.shownReady ? bytes(feed.shown, kShownBytesPerPixel) : std::vector<uint8_t>{}, feed.caption,
                 feed.overlayText};
}

// A channel view drawn on a screen of `shownPerSecond` pictures a second (0: every picture), with
// an overlay, decoding on `workers` workers of its own pool (0: as packets are handed).
class ScreenView : public ChannelListener {
public:
    explicit ScreenView(uint32_t shownPerSecond, int32_t workers = 0)
    {
        const uint8_t* block = composer.GetLayout();
        std::copy(block, block + kComposerLayoutSize, layout.bytes);
        settings.areaWidth = 80;
        settings.areaHeight = 60;
        settings.composer = &composer;
        settings.composerLayout = &layout;
        settings.shownPerSecond = shownPerSecond;
        auto links = std::make_shared<ViewLinks>();
        links->handingRecord = &handing;
        if (workers > 0) {
            EXPECT_EQ(pool.Start(workers), 0);
            links->pool = &pool;
        }
        channel.Listen(this);
        channel.Bind(links);
        EXPECT_EQ(channel.Create(), 0);
    }
    FeedSettings PictureSettings() override { return settings; }
    void Repaint() override
    {
        ++repaints;
        if (onRepaint) {
            onRepaint();
        }
    }
    void Hand(const std::vector<uint8_t>& packet, int32_t record)
    {
        handing = record;
        ChannelView::OnChannelPacket(&channel, 0, packet.data(), static_cast<uint32_t>(packet.size()));
        handing = -1;
    }
    Shown Showing() { return ShownBy(channel.feed); }

    BuiltInLogComposer composer;
    ComposerLayout layout;
    FeedSettings settings;
    int32_t handing = -1;
    std::atomic<int32_t> repaints{0};
    std::function<void()> onRepaint;
    DecodePool pool;   // outlives the view, which forgets its queue on the way out
    ChannelView channel;
};

// What a view without a cap shows after each packet: the full decode.
std::vector<Shown> FullDecode(const std::vector<std::vector<uint8_t>>& packets)
{
    ScreenView view(0);
    std::vector<Shown> shown;
    for (size_t i = 0; i < packets.size(); ++i) {
        view.Hand(packets[i], static_cast<int32_t>(i));
        shown.push_back(view.Showing());
    }
    return shown;
}

}  // namespace

TEST(ChannelViewShowTest, TheCapThinsWhatIsShownToOnePacketsPictureAPeriodAndPausingShowsTheLast)
{
    for (const VideoCodecId codec : {kVideoCodecH264, kVideoCodecMpeg4, kVideoCodecJpeg}) {
        SCOPED_TRACE(codec);
        const auto packets = DatedPackets(codec, 100, 25);
        const auto full = FullDecode(packets);
        DrivenClock clock;
        ScreenView view(kScreenRate);
        bool agree = true;
        view.onRepaint = [&] {
            const int32_t record = view.channel.ShownRecord();
            agree = agree && record >= 0 && view.Showing() == full[static_cast<size_t>(record)] &&
                    view.channel.ShownTime() == PacketWallClock(packets[static_cast<size_t>(record)].data());
        };
        // A picture every 5 ms: three or four in each period of 1/60 s.
        for (size_t i = 0; i < packets.size(); ++i) {
            view.Hand(packets[i], static_cast<int32_t>(i));
            clock.Advance(5);
        }
        const int32_t periods = 495 * kScreenRate / 1000 + 1;   // from the first picture to the last
        EXPECT_LE(view.repaints.load(), periods);
        EXPECT_GE(view.repaints.load(), periods - 1);
        EXPECT_TRUE(agree);
        const int32_t before = view.channel.ShownRecord();
        ASSERT_NE(before, 99);   // the last came in the period of one shown

        view.channel.ShowLatest();
        EXPECT_TRUE(agree);
        EXPECT_EQ(view.channel.ShownRecord(), 99);
        EXPECT_EQ(view.repaints.load(), periods + 1);
    }
}

// A JPEG picture left unshown is kept undecoded, a stream picture in the decoder: either way a
// pause shows the last picture handed, as a view without a cap shows it. A JPEG packet too long to
// keep is shown as it comes instead.
TEST(ChannelViewShowTest, PausingALowCapShowsTheLastPictureHandedAsAViewWithoutACapDoes)
{
    struct Case {
        VideoCodecId codec;
        uint32_t jpegComments;
        int32_t shownBeforePause;
    };
    constexpr int32_t kLast = 7;
    for (const Case& c : {Case{kVideoCodecH264, 0, 0}, Case{kVideoCodecJpeg, 0, 0}, Case{kVideoCodecJpeg, 8, kLast}}) {
        SCOPED_TRACE(testing::Message() << c.codec << " with " << c.jpegComments << " comments");
        const auto packets = DatedPackets(c.codec, kLast + 1, 25, c.jpegComments);
        const auto full = FullDecode(packets);
        DrivenClock clock;
        ScreenView view(2);   // all of them come within the first half second
        for (size_t i = 0; i < packets.size(); ++i) {
            view.Hand(packets[i], static_cast<int32_t>(i));
            clock.Advance(5);
        }
        EXPECT_EQ(view.channel.ShownRecord(), c.shownBeforePause);
        // What a snapshot takes meanwhile is the picture on the screen, not one decoded since.
        EXPECT_TRUE(view.Showing() == full[static_cast<size_t>(c.shownBeforePause)]);

        view.channel.ShowLatest();
        EXPECT_EQ(view.channel.ShownRecord(), kLast);
        EXPECT_TRUE(view.Showing() == full[kLast]);
        // Nothing waits any more: a second pause repaints nothing.
        const int32_t repaints = view.repaints.load();
        view.channel.ShowLatest();
        EXPECT_EQ(view.repaints.load(), repaints);
    }
}

// The window shows a picture left unshown by itself only when nothing newer is on its way: once
// its period is over and the view's packets have stopped for a tenth of a second.
TEST(ChannelViewShowTest, APictureLeftUnshownIsDueOnceTheViewsPacketsStop)
{
    const auto packets = DatedPackets(kVideoCodecH264, 3, 25);
    DrivenClock clock;
    ScreenView view(kScreenRate);
    const auto waitMs = [&] { return view.channel.feed.UnshownPictureWaitMs(view.settings); };
    view.Hand(packets[0], 0);
    EXPECT_EQ(waitMs(), -1);
    clock.Advance(5);
    view.Hand(packets[1], 1);   // within the period of the first
    ASSERT_EQ(view.channel.ShownRecord(), 0);
    EXPECT_EQ(waitMs(), 100);
    clock.Advance(60);
    EXPECT_EQ(waitMs(), 40);
    clock.Advance(40);
    EXPECT_EQ(waitMs(), 0);
    // A packet shown meanwhile takes its place: nothing waits.
    view.Hand(packets[2], 2);
    EXPECT_EQ(view.channel.ShownRecord(), 2);
    EXPECT_EQ(waitMs(), -1);
}

TEST(ChannelViewShowTest, APoolFedFasterThanTheCapShowsNoMoreAndPausingShowsTheLastPictureQueued)
{
    const auto packets = DatedPackets(kVideoCodecH264, 120, 30);
    const auto full = FullDecode(packets);
    ScreenView view(kScreenRate, 1);
    const uint32_t start = ClockNowMs();
    for (int32_t i = 0; i < 100; ++i) {
        view.Hand(packets[static_cast<size_t>(i)], i);
    }
    view.pool.WaitIdle();
    const uint32_t elapsed = ClockNowMs() - start;
    // One picture a period of 1/60 s at the most: the periods the run touched.
    EXPECT_GE(view.repaints.load(), 1);
    EXPECT_LE(view.repaints.load(), static_cast<int32_t>(elapsed * kScreenRate / 1000 + 2)) << elapsed << " ms";
    const int32_t record = view.channel.ShownRecord();
    ASSERT_GE(record, 0);
    EXPECT_TRUE(view.Showing() == full[static_cast<size_t>(record)]);

    // Paused while the worker still has packets queued: the last of them is what stays shown.
    for (int32_t i = 100; i < 120; ++i) {
        view.Hand(packets[static_cast<size_t>(i)], i);
    }
    view.channel.ShowLatest();
    view.pool.WaitIdle();
    EXPECT_EQ(view.channel.ShownRecord(), 119);
    EXPECT_EQ(view.channel.ShownTime(), PacketWallClock(packets[119].data()));
    EXPECT_TRUE(view.Showing() == full[119]);
}

TEST(ChannelViewShowTest, KeyFramesOnlyShowsTheKeyFramesAsDecodedAndResumesAtTheNextKeyFrame)
{
    for (const VideoCodecId codec : {kVideoCodecH264, kVideoCodecMpeg4}) {
        SCOPED_TRACE(codec);
        const auto packets = DatedPackets(codec, 15, 5);
        const auto full = FullDecode(packets);

        // The decoder itself skips the picture after a key frame: nothing comes out of it.
        FrameDecoder* decoder = CreateFrameDecoder();
        FrameHolder frame;
        decoder->keyFramesOnly = true;
        EXPECT_EQ(DecodeVideoPacket(packets[0].data(), static_cast<uint32_t>(packets[0].size()), decoder, &frame.frame),
                  kDecodeOk);
        const uint64_t decoded = StreamPicturesDecoded(decoder);
        EXPECT_EQ(DecodeVideoPacket(packets[1].data(), static_cast<uint32_t>(packets[1].size()), decoder, &frame.frame),
                  kDecodeOk);
        EXPECT_EQ(StreamPicturesDecoded(decoder), decoded);
        DestroyFrameDecoder(decoder);

        // Key frames only until picture 7 (in the second group), then every picture from the third
        // group's key frame on.
        ScreenView view(0);
        view.channel.ShowKeyFramesOnly(true);
        const int32_t expected[15] = {0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 10, 11, 12, 13, 14};
        for (int32_t i = 0; i < 15; ++i) {
            if (i == 7) {
                view.channel.ShowKeyFramesOnly(false);
            }
            view.Hand(packets[static_cast<size_t>(i)], i);
            EXPECT_EQ(view.channel.ShownRecord(), expected[i]) << "after packet " << i;
            EXPECT_TRUE(view.Showing() == full[static_cast<size_t>(expected[i])]) << "after packet " << i;
        }
    }
}

TEST(ChannelViewShowTest, StepsAndHeldPicturesStayExactWhileKeyFramesOnlyIsSet)
{
    for (const VideoCodecId codec : {kVideoCodecH264, kVideoCodecMpeg4}) {
        SCOPED_TRACE(codec);
        const auto packets = DatedPackets(codec, 10, 5);
        const auto full = FullDecode(packets);
        ScreenView view(kScreenRate);
        view.channel.ShowKeyFramesOnly(true);
        for (int32_t i = 0; i < 4; ++i) {
            view.Hand(packets[static_cast<size_t>(i)], i);   // play leaves the decoder skipping
        }
        view.channel.BeginStep();
        for (int32_t record = 5; record <= 8; ++record) {
            const auto& packet = packets[static_cast<size_t>(record)];
            EXPECT_GE(view.channel.DecodeStep(5, record, 8, packet.data(), static_cast<uint32_t>(packet.size()), true),
                      0);
        }
        view.channel.EndStep();
        EXPECT_EQ(view.channel.ShownRecord(), 8);
        EXPECT_TRUE(view.Showing() == full[8]);

        view.channel.BeginStep();
        EXPECT_TRUE(view.channel.ShowHeld(6, packets[6].data(), static_cast<uint32_t>(packets[6].size())));
        view.channel.EndStep();
        // A held picture's display-size picture is scaled from the frame, not from the decoder's planes.
        const Shown held = view.Showing();
        EXPECT_TRUE(held.frame == full[6].frame);
        EXPECT_EQ(held.caption, full[6].caption);
        EXPECT_EQ(held.overlay, full[6].overlay);
    }
}
