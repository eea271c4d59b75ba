/*
 * Tests how CameraFeed takes in packets: which ones it decodes or drops by sequence number, the
 * caption it builds from the header's time fields and reads back to the hundredth, the sizes it
 * adjusts after decoding, the overlay text it composes from an event option through a LogComposer,
 * what Reset clears and keeps, and the reduced, upright copy it makes for painting. Fixture tests
 * get a feed that SetUp has already created, and Take passes every packet with the one shared
 * FeedSettings. Tests that change those settings (composer, natural size, drawing area) do it
 * before their first Take. EventOption and RecordingComposer let the overlay cases control both
 * the option bytes and what the composer returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "tests/video/VideoFixtures.h"
#include "video/CameraFeed.h"
#include "video/ComposerLayout.h"
#include "video/EventRecord.h"
#include "video/FrameDecoder.h"
#include "video/JpegEncoder.h"
#include "video/LogComposer.h"

namespace {

// Gives "<item bit>" for every item and remembers how much event data it was shown.
class RecordingComposer : public LogComposer {
public:
    // The layout claims three items with mask 0x5, so only items 0 and 2 are composed. ComposeText
    // prints each item's bit in decimal, which is why an accepted event shows "1 4 ": bits 1 and
    // 4, each followed by a blank.
    RecordingComposer()
    {
        const int32_t count = 3;
        const uint32_t mask = 0x5;   // items 0 and 2
        memcpy(layout.bytes + kComposerItemCountOffset, &count, 4);
        memcpy(layout.bytes + kComposerItemMaskOffset, &mask, 4);
    }
    const uint8_t* GetLayout() override { return layout.bytes; }
    // Every call records the data length it was given, so the overlay test can check that the feed
    // passes exactly the option bytes that follow the event head. The call always writes the bit
    // and returns 1, whatever the data holds.
    int32_t ComposeText(const uint8_t*, int32_t dataLength, uint32_t itemBit, char* buffer, int32_t bufferSize) override
    {
        lengths.push_back(dataLength);
        snprintf(buffer, static_cast<size_t>(bufferSize), "%u", itemBit);
        return 1;
    }
    // Handed to the feed both through GetLayout and as settings.composerLayout, so both paths see
    // the same count and mask.
    ComposerLayout layout;
    std::vector<int32_t> lengths;
};

// Option 8 of `length` bytes in all, with the event head the views look at.
PacketOptionSpec EventOption(uint8_t length, uint8_t flags = 0x87, uint8_t source = 0, int32_t time = 1268000000)
{
    // `length` counts the two bytes ahead of `data`, so `data` holds length - 2 bytes and at()
    // turns an option offset into a data index. For example, EventOption(22) has 20 data bytes and
    // at(20) is data[18]. The time goes at offsets 6 to 9, low byte first. Flags and source are
    // written only when the option reaches offsets 13 and 20, so a shorter option keeps zeros
    // there.
    PacketOptionSpec option;
    option.kind = 8;
    option.data.assign(length - 2u, 0);
    auto at = [&](size_t offset) -> uint8_t& { return option.data[offset - 2]; };
    if (length >= 10) {
        for (int i = 0; i < 4; ++i) {
            at(6 + i) = static_cast<uint8_t>(static_cast<uint32_t>(time) >> (8 * i));
        }
    }
    if (length > 13) {
        at(13) = flags;
    }
    if (length > 20) {
        at(20) = source;
    }
    return option;
}

class CameraFeedTest : public testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs if Create fails, so no test works on a
    // feed that was never created.
    void SetUp() override { ASSERT_EQ(feed.Create(), 0); }

    // The caption flag is thrown away here. Tests that check it call TakeVideo themselves.
    int32_t Take(const std::vector<uint8_t>& packet)
    {
        bool captionChanged = false;
        return feed.TakeVideo(packet.data(), static_cast<uint32_t>(packet.size()), settings, &captionChanged);
    }

    CameraFeed feed;
    FeedSettings settings;
};

}  // namespace

// The first case starts a fresh feed at sequences 3, 4 and 5: all three are dropped until a 0
// arrives, and then 0 and 1 decode. The second case decodes 0 and 1, drops 3 because 2 was
// skipped, keeps dropping 4, and decodes again at the next 0.
TEST_F(CameraFeedTest, SequenceGapsWaitForTheNextKeyFrame)
{
    const auto stream = StreamPacketsOf(kVideoCodecMpeg4, 64, 48, 10, 5);
    struct Case {
        std::vector<uint8_t> sequences;
        std::vector<bool> decoded;
    };
    const Case cases[] = {
        {{3, 4, 5, 0, 1}, {false, false, false, true, true}},
        {{0, 1, 3, 4, 0}, {true, true, false, false, true}},
    };
    for (const Case& c : cases) {
        CameraFeed fresh;
        ASSERT_EQ(fresh.Create(), 0);
        for (size_t i = 0; i < c.sequences.size(); ++i) {
            // Key frames where the sequence says so, so every accepted packet really decodes.
            std::vector<uint8_t> packet = stream[c.sequences[i] == 0 ? 0 : c.sequences[i]];
            // Byte 1 of the copied packet is overwritten with the case's sequence value, so one
            // stream can be replayed in any order.
            packet[1] = c.sequences[i];
            bool captionChanged = false;
            const int32_t result = fresh.TakeVideo(packet.data(), static_cast<uint32_t>(packet.size()), settings,
                                                   &captionChanged);
            // Any result other than kFeedPacketDropped counts as decoded, so a packet that is
            // rejected after the sequence check still counts as accepted here.
            EXPECT_EQ(result != kFeedPacketDropped, c.decoded[i]) << "packet " << i;
        }
    }
}

// Sequence 7 on a fresh feed would be a gap for a stream packet, but the JPEG packet decodes and
// sets the frame width.
TEST_F(CameraFeedTest, JpegPacketsAreNeverDroppedBySequence)
{
    PacketSpec spec;
    spec.sequence = 7;
    EXPECT_EQ(Take(JpegPacketWith(spec, 64, 48)), kDecodeOk);
    EXPECT_EQ(feed.Frame().width, 64u);
}

TEST_F(CameraFeedTest, ARejectedDecodeStillUpdatesCaptionAndHasFrame)
{
    PacketSpec spec;
    spec.time = 1267798029;   // 2010-03-05 14:07:09 UTC
    spec.hundredths = 35;
    std::vector<uint8_t> packet = JpegPacketWith(spec, 64, 48);
    // Halving the packet cuts the picture. Bytes 48 to 51 are then rewritten, most significant
    // byte first, with the new total, so those bytes agree with the size passed to TakeVideo and
    // only the picture data is short.
    packet.resize(packet.size() / 2);   // the picture is cut short
    const uint32_t total = static_cast<uint32_t>(packet.size());
    packet[48] = static_cast<uint8_t>(total >> 24);
    packet[49] = static_cast<uint8_t>(total >> 16);
    packet[50] = static_cast<uint8_t>(total >> 8);
    packet[51] = static_cast<uint8_t>(total);
    bool captionChanged = false;
    // Decoding fails, yet the header is still read: the caption changes, with hundredths 35 shown
    // as ".350", and hasFrame is 1.
    EXPECT_EQ(feed.TakeVideo(packet.data(), total, settings, &captionChanged), kDecodeRejected);
    EXPECT_TRUE(captionChanged);
    EXPECT_EQ(feed.Caption(), "Mar 05,2010 14:07:09.350");
    EXPECT_EQ(feed.hasFrame.load(), 1);
}

TEST(CaptionText, FormatsTheUtcDateOrTheHeaderFields)
{
    struct Case {
        uint32_t time;
        uint16_t year;
        uint8_t month;
        bool formatted;
        const char* caption;
    };
    // Per the rows, a time in 2010 gives the UTC date of `time`. A time before 2001, such as
    // 978307199 (still the year 2000), or 0xF0000000 falls back to the header's year, month and
    // fixed day and time fields. Months 0 and 13 give no caption at all.
    const Case cases[] = {
        {1267798029, 2009, 1, true, "Mar 05,2010 14:07:09.350"},   // 2010: UTC date of `time`
        {1279000000, 2009, 1, true, "JUL 13,2010 05:46:40.350"},
        {0, 2009, 7, true, "JUL 02,2009 03:04:05.350"},           // before 2001: header fields
        {978307199, 2000, 12, true, "Dec 02,2000 03:04:05.350"},  // 2000-12-31 23:59:59 UTC
        {0xF0000000u, 2037, 2, true, "Feb 02,2037 03:04:05.350"}, // no date: header fields
        {0, 2009, 0, false, ""},
        {0, 2009, 13, false, ""},
    };
    for (const Case& c : cases) {
        PacketSpec spec;
        spec.time = c.time;
        spec.year = c.year;
        spec.month = c.month;
        spec.day = 2;
        spec.hour = 3;
        spec.minute = 4;
        spec.second = 5;
        spec.hundredths = 35;
        const std::vector<uint8_t> packet = BuildPacket(spec);
        // Filled in advance, so a false return can be seen to leave the buffer untouched.
        char caption[kCaptionCapacity] = "unchanged";
        EXPECT_EQ(FormatPacketCaption(packet.data(), caption, sizeof caption), c.formatted) << c.time;
        EXPECT_STREQ(caption, c.formatted ? c.caption : "unchanged") << c.time;
    }
}

TEST_F(CameraFeedTest, SpecialSizesAreAdjustedAfterDecoding)
{
    struct Case {
        uint32_t width, height;
        uint16_t extraMask;
        uint32_t shownWidth, shownHeight;
    };
    // A 704 x 240 picture is shown 704 x 480, a 352 x 144 picture is shown 176 x 144, and 352 x
    // 240 is left as it is. With extra mask bit 0x8000, 704 x 480 also stays unchanged.
    const Case cases[] = {
        {704, 240, 0, 704, 480}, {352, 144, 0, 176, 144}, {352, 240, 0, 352, 240}, {704, 480, 0x8000, 704, 480},
    };
    for (const Case& c : cases) {
        PacketSpec spec;
        spec.extraMaskBits = c.extraMask;
        ASSERT_EQ(Take(JpegPacketWith(spec, c.width, c.height)), kDecodeOk);
        EXPECT_EQ(feed.Frame().width, c.shownWidth) << c.width << "x" << c.height;
        EXPECT_EQ(feed.Frame().height, c.shownHeight) << c.width << "x" << c.height;
    }
}

TEST_F(CameraFeedTest, OverlayTextIsComposedOnlyFromAcceptedEventsInsideTheOption)
{
    RecordingComposer composer;
    settings.composer = &composer;
    settings.composerLayout = &composer.layout;
    struct Case {
        const char* what;
        PacketOptionSpec option;
        bool composed;
    };
    const Case cases[] = {
        {"accepted", EventOption(40), true},
        {"head only", EventOption(22), true},
        {"flag bit missing", EventOption(40, 0x86), false},
        {"other source", EventOption(40, 0x87, 1), false},
        {"source 32 is source 0", EventOption(40, 0x87, 32), true},
        {"time past 2038", EventOption(40, 0x87, 0, -5), false},
        {"shorter than its head", EventOption(21), false},
    };
    for (const Case& c : cases) {
        // Reset before each case, so a case that composes nothing is seen to leave the earlier
        // text in place.
        feed.overlayText = "before";
        composer.lengths.clear();
        PacketSpec spec;
        spec.options = {c.option};
        ASSERT_EQ(Take(JpegPacketWith(spec, 64, 48)), kDecodeOk) << c.what;
        EXPECT_EQ(feed.OverlayText(), c.composed ? "1 4 " : "before") << c.what;
        if (c.composed) {
            // The composer sees exactly the option's bytes behind its head, never more.
            const int32_t dataLength = static_cast<int32_t>(c.option.data.size()) + 2 - kEventHeadSize;
            EXPECT_EQ(composer.lengths, (std::vector<int32_t>{dataLength, dataLength})) << c.what;
        }
    }
}

// Two stream packets are decoded first so that a frame, a sequence number and a frame size exist.
// The frame size is measured before Reset so that the zero check covers every byte that was drawn.
TEST_F(CameraFeedTest, ResetClearsWhatWasDrawnAndKeepsTheSequence)
{
    const auto stream = StreamPacketsOf(kVideoCodecMpeg4, 352, 240, 2, 5);
    ASSERT_EQ(Take(stream[0]), kDecodeOk);
    ASSERT_EQ(Take(stream[1]), kDecodeOk);
    feed.overlayText = "event";
    const size_t drawn = static_cast<size_t>(feed.Frame().width) * feed.Frame().height * 3;
    feed.Reset();
    EXPECT_EQ(feed.hasFrame.load(), 0);
    EXPECT_EQ(feed.Caption(), "");
    EXPECT_EQ(feed.OverlayText(), "");
    // Reset clears the frame, the caption and the overlay text, but lastSequence keeps the 1 left
    // by the second packet.
    EXPECT_EQ(feed.lastSequence, 1);
    const std::vector<uint8_t> zeros(drawn, 0);
    EXPECT_EQ(memcmp(feed.Frame().pixels, zeros.data(), drawn), 0);
}

TEST(CaptionText, ReadsTheTimeBackFromACaption)
{
    // The caption is read back as hundredths since the epoch: 1267798029 seconds × 100 + 35 =
    // 126779802935.
    EXPECT_EQ(CaptionWallClock("Mar 05,2010 14:07:09.350"), 126779802935);
    EXPECT_EQ(CaptionWallClock("JUL 13,2010 05:46:40.000"), 127900000000);
    // The month name must match exactly: "JUL" and "Mar" are accepted but "Jul" is not. Impossible
    // dates and times such as Feb 30 or hour 24 are rejected, and every rejection returns -1.
    for (const char* wrong : {"", "Jul 13,2010 05:46:40.000", "Feb 30,2010 00:00:00.000", "Mar 05,2010 24:00:00.000",
                              "not a caption"}) {
        EXPECT_EQ(CaptionWallClock(wrong), -1) << wrong;
    }
}

// The picture at the size the view draws it is the frame, upright, averaged over the blocks each
// shown pixel covers, at the place painting uses. Converted from the frame (JPEG), it is within the
// conversion's rounding; converted from the stream decoder's own planes, its colours are resampled
// once instead of twice, so only colour edges differ, by little.
TEST_F(CameraFeedTest, EachPictureIsAlsoConvertedUprightToTheSizeItIsDrawnAt)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        bool naturalSize;
        uint32_t areaWidth, areaHeight;
        uint32_t shownWidth, shownHeight;
    };
    // Block sizes follow from the frame and the shown size. For example, 64 x 48 shown at 16 x 12
    // gives 4 x 4 blocks, and natural size in a 32 x 40 area keeps 4:3 at 32 x 24, giving 2 x 2
    // blocks. MPEG-4 at natural size in a 200 x 100 area stays 64 x 48 with 1 x 1 blocks.
    const Case cases[] = {
        {"JPEG, stored bottom row first, stretched", JpegPacketOf(64, 48, 3), false, 16, 12, 16, 12},
        {"H.264 stretched", StreamPacketsOf(kVideoCodecH264, 64, 48, 1, 1)[0], false, 32, 24, 32, 24},
        {"MPEG-4 at its natural size, never enlarged", StreamPacketsOf(kVideoCodecMpeg4, 64, 48, 1, 1)[0], true, 200,
         100, 64, 48},
        {"JPEG at its natural size, kept in proportion", JpegPacketOf(64, 48, 5), true, 32, 40, 32, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.naturalSize = c.naturalSize;
        settings.areaWidth = c.areaWidth;
        settings.areaHeight = c.areaHeight;
        ASSERT_EQ(Take(c.packet), kDecodeOk);
        ASSERT_TRUE(feed.shownReady);
        ASSERT_EQ(feed.shown.width, c.shownWidth);
        ASSERT_EQ(feed.shown.height, c.shownHeight);
        const uint32_t fw = feed.Frame().width;
        const uint32_t fh = feed.Frame().height;
        const bool bottomUp = feed.Frame().codec == kVideoCodecJpeg;
        const uint32_t bw = fw / c.shownWidth;
        const uint32_t bh = fh / c.shownHeight;
        int32_t worst = 0;
        double squares = 0;
        for (uint32_t y = 0; y < c.shownHeight; ++y) {
            for (uint32_t x = 0; x < c.shownWidth; ++x) {
                for (uint32_t k = 0; k < 3; ++k) {
                    uint32_t sum = 0;
                    for (uint32_t sy = y * bh; sy < (y + 1) * bh; ++sy) {
                        // JPEG frames store the bottom row first, so source rows are flipped to
                        // compare against the upright shown copy.
                        const uint32_t row = bottomUp ? fh - 1 - sy : sy;
                        for (uint32_t sx = x * bw; sx < (x + 1) * bw; ++sx) {
                            sum += feed.Frame().pixels[(row * fw + sx) * 3 + k];
                        }
                    }
                    // The rounded mean of the block: adding half the pixel count before dividing
                    // rounds to the nearest value.
                    const int32_t expected = static_cast<int32_t>((sum + bw * bh / 2) / (bw * bh));
                    // Shown pixels are kShownBytesPerPixel apart, and only the first three bytes
                    // of each are compared.
                    const int32_t got = feed.shown.pixels[(y * c.shownWidth + x) * kShownBytesPerPixel + k];
                    worst = std::max(worst, std::abs(got - expected));
                    squares += static_cast<double>(got - expected) * (got - expected);
                }
            }
        }
        if (feed.Frame().codec == kVideoCodecJpeg) {
            EXPECT_LE(worst, 2);
        } else {
            const double mse = squares / (c.shownWidth * c.shownHeight * 3);
            // Stream frames are judged by peak signal-to-noise ratio, which must be at least 35
            // dB. A mean squared error of zero is given 99 directly, because the log of a division
            // by zero is not finite.
            EXPECT_GE(mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse), 35.0);
        }
    }
    // Until the view has painted once, it has no size: nothing is converted.
    CameraFeed unpainted;
    ASSERT_EQ(unpainted.Create(), 0);
    bool captionChanged = false;
    const std::vector<uint8_t> packet = JpegPacketOf(64, 48, 1);
    // FeedSettings{} carries no drawing area, so the picture decodes but shownReady stays false.
    unpainted.TakeVideo(packet.data(), static_cast<uint32_t>(packet.size()), FeedSettings{}, &captionChanged);
    EXPECT_FALSE(unpainted.shownReady);
}
