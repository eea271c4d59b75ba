// A view whose decoding cannot keep up at "Normal" shows key frames only, each byte for byte the
// picture a full decode gives, and takes every picture again from a key frame once it keeps up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "recording/RecordingWriter.h"
#include "tests/playback/ListeningViews.h"
#include "tests/support/TempDir.h"
#include "tests/video/VideoFixtures.h"

namespace {

constexpr int32_t kPictures = 100;     // four seconds at 25 a second
constexpr int32_t kKeyInterval = 10;
constexpr int32_t kSlowPictures = 40;  // the first 40 take 100 ms each to decode: 2.5 times too long

// Every picture the view showed, by its caption, and whether the view showed key frames only then.
class PictureLog : public ListeningView {
public:
    void PictureTaken(int32_t result) override
    {
        if (result < 0 || result == kFeedPacketDropped || result == kFeedNotShown) {
            return;
        }
        const std::string caption = channel.feed.Caption();
        const DecodedFrame& frame = channel.feed.Frame();
        Shown& shown = pictures[caption];
        shown.pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height * 3);
        shown.keyFramesOnly = channel.KeyFramesOnly();
        // The caption's seconds: the first kSlowPictures pictures decode slowly.
        if (slow && caption.size() >= 6 && std::stod(caption.substr(caption.size() - 6)) * 25 < kSlowPictures - 0.5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    struct Shown {
        std::vector<uint8_t> pixels;
        bool keyFramesOnly = false;
    };
    bool slow = false;
    std::map<std::string, Shown> pictures;
};

void WriteOneCamera(const std::string& media, const std::string& index, std::vector<std::string>* captions)
{
    RecordingWriter writer;
    ASSERT_EQ(writer.Create(media, index), 0);
    const auto packets = StreamPacketsOf(kVideoCodecH264, 64, 48, kPictures, kKeyInterval);
    for (int32_t i = 0; i < kPictures; ++i) {
        PacketSpec spec;
        spec.second = static_cast<uint8_t>(i / 25);
        spec.hundredths = static_cast<uint8_t>(i % 25 * 4);
        spec.type = packets[static_cast<size_t>(i)][0];
        spec.sequence = packets[static_cast<size_t>(i)][1];
        spec.payload = PayloadOf(packets[static_cast<size_t>(i)]);
        ASSERT_GE(writer.WritePacket(spec, 0x00), 0);
        char caption[32];
        snprintf(caption, sizeof caption, "%02d.%03d", i / 25, i % 25 * 40);
        captions->push_back(caption);
    }
    ASSERT_EQ(writer.Close(), 0);
}

struct Played {
    std::map<std::string, PictureLog::Shown> pictures;
    int64_t givenUp = 0;
    int32_t keyFrameOnlyViewsAtEnd = 0;
};

Played Play(const std::string& media, const std::string& index, int32_t rate, bool slow)
{
    Played played;
    auto views = PlayThrough<PictureLog>(
        media, index, 2, rate, [slow](PictureLog& view) { view.slow = slow; },
        [&played](QelSmartHandler& handler) {
            played.givenUp = handler.picturesGivenUp.load();
            played.keyFrameOnlyViewsAtEnd = handler.keyFrameOnlyViews.load();
        });
    played.pictures = std::move(views[0]->pictures);
    return played;
}

// The caption's seconds and milliseconds ("05:00:01.040" gives "01.040").
std::string Moment(const std::string& caption)
{
    return caption.size() >= 6 ? caption.substr(caption.size() - 6) : caption;
}

}  // namespace

TEST(KeyFramesOnly, ASlowViewShowsExactKeyFramesThenEveryPictureAgain)
{
    TempDir dir;
    const std::string media = dir.File("slow.kvr");
    const std::string index = dir.File("slow.idx");
    std::vector<std::string> moments;
    WriteOneCamera(media, index, &moments);

    const Played full = Play(media, index, kFastestRate, false);
    ASSERT_EQ(full.pictures.size(), static_cast<size_t>(kPictures));
    std::map<std::string, const std::vector<uint8_t>*> reference;
    for (const auto& [caption, shown] : full.pictures) {
        reference[Moment(caption)] = &shown.pixels;
    }

    const Played slow = Play(media, index, kNormalRate, true);
    EXPECT_GT(slow.givenUp, 0) << "decoding 2.5 times too slow gives up pictures";
    EXPECT_EQ(slow.keyFrameOnlyViewsAtEnd, 0) << "paused: every view takes every picture again";
    // In the order of the pictures: once a key frame has been shown for key frames only, no other
    // picture is shown until the view takes every picture again (those queued before it gave up may
    // still come before that key frame).
    bool wentKeyOnly = false;
    bool keyFrameRun = false;
    for (int32_t picture = 0; picture < kPictures; ++picture) {
        const std::string& moment = moments[static_cast<size_t>(picture)];
        const PictureLog::Shown* shown = nullptr;
        for (const auto& [caption, each] : slow.pictures) {
            if (Moment(caption) == moment) {
                shown = &each;
            }
        }
        if (shown == nullptr) {
            continue;
        }
        EXPECT_TRUE(*reference[moment] == shown->pixels) << "picture " << picture << " differs from the full decode";
        if (!shown->keyFramesOnly) {
            keyFrameRun = false;
            continue;
        }
        wentKeyOnly = true;
        if (picture % kKeyInterval == 0) {
            keyFrameRun = true;
        } else {
            EXPECT_FALSE(keyFrameRun) << "key frames only, yet picture " << picture << " was shown";
        }
    }
    EXPECT_TRUE(wentKeyOnly);
    // Keeping up again, the view takes every picture from a key frame on: the last two groups whole.
    for (int32_t picture = kPictures - 2 * kKeyInterval; picture < kPictures; ++picture) {
        bool shown = false;
        for (const auto& [caption, each] : slow.pictures) {
            shown = shown || Moment(caption) == moments[static_cast<size_t>(picture)];
        }
        EXPECT_TRUE(shown) << "picture " << picture;
    }
}
