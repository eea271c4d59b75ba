// kvrtool motion: the intervals of a scene the test writes, the cache that makes the second
// question cost no decoding (and is made anew for a changed recording, and passed by when it is
// damaged), and the command lines it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "export/PacketClock.h"
#include "recording/CaptionText.h"
#include "tests/export/ExportedTracks.h"
#include "tests/motion/MotionScene.h"
#include "tests/support/KvrtoolRun.h"
#include "tests/support/TempDir.h"

namespace {

class KvrtoolMotion : public testing::Test {
protected:
    // Points XDG_CACHE_HOME at a temporary directory, so the tool's cache starts empty in every
    // test and the user's own cache is not touched.
    void SetUp() override
    {
        const char* old = getenv("XDG_CACHE_HOME");
        savedCache = old != nullptr ? old : "";
        // hadCache tells an unset variable apart from one set to an empty string, so TearDown can
        // restore either exactly.
        hadCache = old != nullptr;
        setenv("XDG_CACHE_HOME", cacheHome.Path().c_str(), 1);
        scene.seconds = 12;
        scene.boxes = {BoxMove{3000, 6000, 40, 10, 300}};
        // A failed ASSERT in SetUp skips the test body.
        ASSERT_TRUE(WriteMotionScene(media, index, scene));
    }
    void TearDown() override
    {
        if (hadCache) {
            setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
        } else {
            unsetenv("XDG_CACHE_HOME");
        }
    }
    ToolRun Motion(const std::string& options) { return Kvrtool("motion " + Quoted(media) + " " + options); }
    // The tests expect the tool to keep its cache at this path under the cache home.
    std::string CacheFile() const { return cacheHome.File("kvrplayer/cache.sqlite"); }

    TempDir dir;
    TempDir cacheHome;
    // Members are initialised in declaration order, so dir already exists when these paths are
    // built from it.
    std::string media = dir.File("scene.kvr");
    std::string index = dir.File("scene.idx");
    MotionScene scene;
    std::string savedCache;
    bool hadCache = false;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(KvrtoolMotion, TheSecondQuestionTakesTheIndexFromTheCacheAndAChangedRecordingIsIndexedAnew)
{
    // The first run has to build the motion index itself, so it cannot report fromCache true.
    const ToolRun first = Motion("--channel 0 --region 0,30,352,60 --json");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(Has(first.out, "\"fromCache\":false")) << first.out;
    EXPECT_TRUE(Has(first.out, "\"count\":1")) << first.out;
    EXPECT_TRUE(std::filesystem::exists(CacheFile()));

    // Another region of the same recording: the same index, nothing decoded.
    const ToolRun second = Motion("--channel 0 --region 0,190,352,60 --json");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(Has(second.out, "\"fromCache\":true")) << second.out;
    EXPECT_TRUE(Has(second.out, "\"count\":0")) << second.out;
    const ToolRun text = Motion("--channel 0 --region 0,30,352,60");
    // The text form says the same thing in words: 60 pictures analysed, and the index taken from
    // the cache.
    EXPECT_TRUE(Has(text.out, "1 intervals, 60 pictures analysed, the index taken from the cache")) << text.out;
    EXPECT_TRUE(Has(text.out, "2026-03-04T05:00:03")) << text.out;

    // The box now crosses the bottom: the recording's identity changed with it.
    scene.boxes = {BoxMove{3000, 6000, 200, 10, 300}};
    // Rewriting the scene changes the recording, so the cached index no longer matches and the
    // tool analyses it again.
    ASSERT_TRUE(WriteMotionScene(media, index, scene));
    const ToolRun changed = Motion("--channel 0 --region 0,190,352,60 --json");
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_TRUE(Has(changed.out, "\"fromCache\":false")) << changed.out;
    EXPECT_TRUE(Has(changed.out, "\"count\":1")) << changed.out;
}

TEST_F(KvrtoolMotion, ADamagedCacheIsNamedAndTheAnswerComesWithoutIt)
{
    std::filesystem::create_directories(cacheHome.File("kvrplayer"));
    // Plain text stands where the cache database is expected.
    std::ofstream(CacheFile()) << "this is not a database, only some text where one was expected";
    const ToolRun run = Motion("--channel 0 --region 0,30,352,60 --csv");
    ASSERT_EQ(run.status, 0) << run.err;
    // The damaged cache is named on the error output, but the run still succeeds.
    EXPECT_TRUE(Has(run.err, CacheFile())) << run.err;
    EXPECT_TRUE(Has(run.out, "first,last,firstHundredths")) << run.out;
    // Two newlines: the CSV header and one interval row.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;

    // With --no-cache the tool never reads the cache, even in this state.
    const ToolRun without = Motion("--channel 0 --no-cache --json");
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_TRUE(Has(without.out, "\"fromCache\":false"));
}

TEST_F(KvrtoolMotion, WrongCommandLinesAndMissingChannelsAreRefused)
{
    struct Case {
        const char* options;
        int status;
        const char* says;
    };
    // Malformed or conflicting options give status 2; a channel the recording lacks gives status
    // 1.
    const Case cases[] = {
        {"", 2, "--channel"},
        {"--channel 0 --region 1,2,3", 2, "--region takes X,Y,W,H"},
        {"--channel 0 --region 10,10,0,5", 2, "--region takes X,Y,W,H"},
        {"--channel 0 --sensitivity 11", 2, "--sensitivity"},
        {"--channel 0 --json --csv", 2, "cannot be given together"},
        {"--channel 0 --min-seconds -1", 2, "--min-seconds"},
        {"--channel 7", 1, "has no channel 7"},
        {"--channel 0 --region 400,10,20,20", 2, "wholly outside the camera's 352 x 288 picture"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Motion(c.options);
        EXPECT_EQ(run.status, c.status) << c.options << ": " << run.err;
        EXPECT_TRUE(Has(run.err, c.says)) << c.options << ": " << run.err;
    }
}

namespace {

// The number after `"key":` in `text` from `from` on; -1 when there is none.
int64_t NumberAfter(const std::string& text, const std::string& key, size_t from = 0)
{
    const size_t at = text.find("\"" + key + "\":", from);
    // key.size() + 3 skips the two quotes and the colon. For "count", "\"count\":" is 8
    // characters, and atoll stops at the comma that follows the number.
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size() + 3);
}

TEST_F(KvrtoolMotion, AnExportOfTheMotionHoldsTheIntervalFoundFromItsKeyFrame)
{
    const ToolRun found = Motion("--channel 0 --json");
    ASSERT_EQ(found.status, 0) << found.err;
    // The scene must give exactly one interval for the expected counts below to hold.
    ASSERT_EQ(NumberAfter(found.out, "count"), 1) << found.out;
    const int64_t first = NumberAfter(found.out, "firstHundredths");
    const int64_t last = NumberAfter(found.out, "lastHundredths");
    TempDir exports;
    const std::string out = exports.File("moving.mkv");
    const ToolRun exported = Kvrtool("export " + Quoted(media) + " --channel 0 --motion-only --pad 0 --out " + Quoted(out));
    ASSERT_EQ(exported.status, 0) << exported.err;

    // Key frames come every second: the copy begins at the last one at or before the motion.
    int64_t key = SceneTime(0);
    // Steps through one-second marks and keeps the last one not after the start of the motion.
    for (int32_t ms = 0; SceneTime(ms) <= first; ms += 1000) {
        key = SceneTime(ms);
    }
    const ExportedTracks file = ReadExportedTracks(out);
    ASSERT_EQ(file.Of(true).size(), 1u);
    ASSERT_EQ(file.Captions().size(), 1u);
    const ExportedStream& video = *file.Of(true)[0];
    const ExportedStream& cues = *file.Captions()[0];
    // Both ends count. For example, 300 hundredths at 5 pictures a second give 300 × 5 / 100 + 1 =
    // 16 packets.
    EXPECT_EQ(static_cast<int64_t>(video.packets.size()), (last - key) * kSceneFps / 100 + 1);
    ASSERT_EQ(cues.packets.size(), video.packets.size());
    // The first caption carries the key frame's wall-clock time, not the motion's start; the last
    // caption carries the motion's end.
    EXPECT_EQ(std::string(cues.packets.front().begin(), cues.packets.front().end()), WallClockCaption(key));
    EXPECT_EQ(std::string(cues.packets.back().begin(), cues.packets.back().end()), WallClockCaption(last));

    // The sidecar has the export's name with a .json extension.
    std::ifstream sidecarFile(exports.File("moving.json"));
    const std::string sidecar((std::istreambuf_iterator<char>(sidecarFile)), std::istreambuf_iterator<char>());
    // The stretch runs from the motion's own first time, not from the earlier key frame where the
    // copy begins.
    EXPECT_TRUE(Has(sidecar, "\"stretches\":[{\"from\":\"" + FormatWallClock(first) + "\",\"to\":\"" +
                                 FormatWallClock(last) + "\""))
        << sidecar;
    // No --sensitivity was given, yet the sidecar records sensitivity 5.
    EXPECT_TRUE(Has(sidecar, "\"source\":\"motion search: sensitivity 5")) << sidecar;
}

}  // namespace
