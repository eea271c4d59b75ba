// Motion search over recordings the tests write: a still, noisy scene in which boxes move at
// known times through known places, on each codec, in one recording and across a set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "motion/MotionIndexBuilder.h"
#include "motion/MotionQuery.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"
#include "tests/motion/MotionScene.h"
#include "tests/support/TempDir.h"

namespace {

// Box A crosses the top of the picture from 5 s to 9 s, box B the bottom from 18 s to 22 s.
const BoxMove kBoxA{5000, 9000, 40, 10, 300};
const BoxMove kBoxB{18000, 22000, 200, 300, 10};
const MotionRegion kTopBand{0, 30, kSceneWidth, 60};
const MotionRegion kBottomBand{0, 190, kSceneWidth, 60};
const MotionRegion kMiddleBand{0, 110, kSceneWidth, 60};

// One analysed picture (0.2 s) and the frame it waits for, in hundredths.
constexpr int64_t kEndSlack = 30;

MotionReaderOpener RecordingOpener(const std::string& media, const std::string& index)
{
    return [media, index](MediaFileMng& reader) { return reader.Open(media.c_str(), index.c_str()); };
}

// The index of channel 0, built beside that of a channel the recording lacks on two threads.
std::vector<MotionIndex> Build(const MotionReaderOpener& open, MotionPass upTo)
{
    std::vector<MotionIndex> indexes;
    ScanProgress progress;
    std::vector<MotionPass> passes;
    const auto passEnded = [&](MotionPass pass, const std::vector<MotionIndex>& built) {
        passes.push_back(pass);
        EXPECT_EQ(built.size(), 2u);
    };
    EXPECT_EQ(BuildMotionIndexes(open, {0, 9}, upTo, 2, &progress, passEnded, &indexes), kMotionBuildOk);
    EXPECT_EQ(passes.size(), upTo == MotionPass::kEveryPicture ? 2u : 1u);
    EXPECT_EQ(progress.done.load(), progress.total.load());
    EXPECT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[1].channel, 9);
    EXPECT_TRUE(indexes[1].pictures.empty());
    indexes.resize(1);
    return indexes;
}

std::vector<MotionInterval> Find(const MotionIndex& index, std::vector<MotionRegion> regions,
                                 int32_t sensitivity = kMotionSensitivityDefault)
{
    MotionQuery query;
    query.regions = std::move(regions);
    query.sensitivity = sensitivity;
    std::vector<MotionInterval> intervals;
    EXPECT_EQ(FindMotion(index, query, &intervals), kMotionQueryOk);
    return intervals;
}

// The interval is the box's move, to within `slack` hundredths at each end.
void ExpectMove(const std::vector<MotionInterval>& intervals, size_t at, const BoxMove& box, int64_t slack)
{
    ASSERT_GT(intervals.size(), at);
    const MotionInterval& found = intervals[at];
    EXPECT_LE(std::llabs(found.firstTime - SceneTime(box.fromMs)), slack) << "starts " << found.firstTime - SceneTime(0);
    EXPECT_LE(std::llabs(found.lastTime - SceneTime(box.toMs)), slack) << "ends " << found.lastTime - SceneTime(0);
    EXPECT_GT(found.peak, 0);
}

}  // namespace

TEST(MotionSearch, ARegionOnTheBoxesPathFindsExactlyItsMovesOnEveryCodec)
{
    for (const VideoCodecId codec : {kVideoCodecH264, kVideoCodecMpeg4, kVideoCodecJpeg}) {
        SCOPED_TRACE(codec);
        TempDir dir;
        MotionScene scene;
        scene.codec = codec;
        scene.boxes = {kBoxA, kBoxB};
        ASSERT_TRUE(WriteMotionScene(dir.File("a.kvr"), dir.File("a.idx"), scene));
        const MotionReaderOpener recording = RecordingOpener(dir.File("a.kvr"), dir.File("a.idx"));

        const std::vector<MotionIndex> full = Build(recording, MotionPass::kEveryPicture);
        ASSERT_EQ(full.size(), 1u);
        const MotionIndex& index = full[0];
        EXPECT_EQ(index.pass, MotionPass::kEveryPicture);
        EXPECT_EQ(index.pictureWidth, kSceneWidth);
        EXPECT_EQ(index.pictureHeight, kSceneHeight);
        // Five pictures a second of the thirty.
        EXPECT_NEAR(static_cast<double>(index.pictures.size()), 150, 2);

        const auto top = Find(index, {kTopBand});
        ASSERT_EQ(top.size(), 1u);
        ExpectMove(top, 0, kBoxA, kEndSlack);
        const auto bottom = Find(index, {kBottomBand});
        ASSERT_EQ(bottom.size(), 1u);
        ExpectMove(bottom, 0, kBoxB, kEndSlack);
        EXPECT_TRUE(Find(index, {kMiddleBand}, kMotionSensitivityMost).empty());
        const auto whole = Find(index, {});
        ASSERT_EQ(whole.size(), 2u);
        ExpectMove(whole, 0, kBoxA, kEndSlack);
        ExpectMove(whole, 1, kBoxB, kEndSlack);

        // Key frames a second apart still find both four-second moves, to within a key frame.
        const std::vector<MotionIndex> keys = Build(recording, MotionPass::kKeyFrames);
        EXPECT_EQ(keys[0].pass, MotionPass::kKeyFrames);
        // About one a second (a JPEG camera's pictures are all key frames: not all are taken).
        EXPECT_GE(keys[0].pictures.size(), 30u);
        EXPECT_LE(keys[0].pictures.size(), 34u);
        const auto quick = Find(keys[0], {});
        ASSERT_EQ(quick.size(), 2u);
        ExpectMove(quick, 0, kBoxA, 100 + kEndSlack);
        ExpectMove(quick, 1, kBoxB, 100 + kEndSlack);
    }
}

TEST(MotionSearch, NoiseAloneFindsNothingAtAnySensitivityUpToTheDefault)
{
    for (const VideoCodecId codec : {kVideoCodecH264, kVideoCodecJpeg}) {
        SCOPED_TRACE(codec);
        TempDir dir;
        MotionScene scene;
        scene.codec = codec;
        scene.seconds = 12;
        ASSERT_TRUE(WriteMotionScene(dir.File("n.kvr"), dir.File("n.idx"), scene));
        const MotionReaderOpener recording = RecordingOpener(dir.File("n.kvr"), dir.File("n.idx"));
        const std::vector<MotionIndex> indexes = Build(recording, MotionPass::kEveryPicture);
        for (int32_t sensitivity = kMotionSensitivityLeast; sensitivity <= kMotionSensitivityDefault; ++sensitivity) {
            EXPECT_TRUE(Find(indexes[0], {}, sensitivity).empty()) << "sensitivity " << sensitivity;
        }
    }
}

TEST(MotionSearch, ASetFindsAMoveAcrossTheBoundaryBetweenItsRecordings)
{
    // The box moves from 8 s to 14 s; the first recording ends at 10 s, the second goes on.
    const BoxMove across{8000, 14000, 40, 10, 300};
    TempDir dir;
    MotionScene first;
    first.seconds = 10;
    first.boxes = {across};
    MotionScene second = first;
    second.startMs = 10000;
    second.noiseSeed = 7;
    ASSERT_TRUE(WriteMotionScene(dir.File("1.kvr"), dir.File("1.idx"), first));
    ASSERT_TRUE(WriteMotionScene(dir.File("2.kvr"), dir.File("2.idx"), second));
    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet({dir.File("2.kvr"), dir.File("1.kvr")}, "set", &set), 0);
    const std::vector<MotionIndex> indexes =
        Build([&set](MediaFileMng& reader) { return reader.OpenSet(set); }, MotionPass::kEveryPicture);
    const auto found = Find(indexes[0], {kTopBand});
    ASSERT_EQ(found.size(), 1u);
    ExpectMove(found, 0, across, kEndSlack);
    EXPECT_LT(found[0].firstRecord, set.parts[0].recordCount);
    EXPECT_GE(found[0].lastRecord, set.parts[0].recordCount);
}
