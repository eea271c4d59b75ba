// The grid of changed cells, the queries over an index of them, and the index's form in the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "motion/MotionGrid.h"
#include "motion/MotionIndexBlob.h"
#include "motion/MotionQuery.h"
#include "recording/IndexRecord.h"

namespace {

// An index of `count` pictures 0.2 s apart, with cell `cell` changed by `value` in pictures
// [first, last].
struct Burst {
    int32_t first;
    int32_t last;
    int32_t cell;
    uint8_t value;
};

MotionIndex IndexWith(int32_t count, const std::vector<Burst>& bursts)
{
    MotionIndex index;
    index.channel = 3;
    index.pictureWidth = 320;
    index.pictureHeight = 240;
    index.pass = MotionPass::kEveryPicture;
    for (int32_t i = 0; i < count; ++i) {
        MotionPicture picture;
        picture.record = i * 7;
        picture.time = 1000000 + i * 20;
        for (const Burst& burst : bursts) {
            if (i >= burst.first && i <= burst.last) {
                picture.cells[burst.cell] = burst.value;
            }
        }
        index.pictures.push_back(picture);
    }
    return index;
}

}  // namespace

TEST(MotionGrid, ReducesAnyPlaneAndCountsOnlyTheCellsThatChangedBeyondThePicturesOwnDrift)
{
    const int32_t width = 704;
    const int32_t height = 480;
    const int32_t stride = 720;
    std::vector<uint8_t> before(static_cast<size_t>(stride) * height, 100);
    std::vector<uint8_t> after = before;
    // The whole picture brightens by 5 (a key frame's quality, the light): no cell moves.
    for (uint8_t& sample : after) {
        sample = 105;
    }
    // One cell's block (column 3, row 2: 44 x 40 pixels) becomes bright.
    for (int32_t y = 80; y < 120; ++y) {
        for (int32_t x = 132; x < 176; ++x) {
            after[static_cast<size_t>(y) * stride + x] = 205;
        }
    }
    MotionLuma a;
    MotionLuma b;
    ASSERT_EQ(ReduceLuma(before.data(), width, height, stride, &a), 0);
    ASSERT_EQ(ReduceLuma(after.data(), width, height, stride, &b), 0);
    uint8_t cells[kMotionCells];
    CellChanges(a, b, cells);
    for (int32_t cell = 0; cell < kMotionCells; ++cell) {
        EXPECT_EQ(cells[cell], cell == 2 * kMotionColumns + 3 ? 100 : 0) << cell;
    }
    EXPECT_EQ(ReduceLuma(before.data(), kMotionLumaWidth - 1, height, stride, &a), -1);
    EXPECT_EQ(ReduceLuma(nullptr, width, height, stride, &a), -1);
}

TEST(MotionQuery, RegionsSensitivityAndDurationChooseTheIntervals)
{
    // Column 1 row 1 moves in pictures 10-20 and 24-26 (joined: 0.8 s apart), column 14 row 10
    // in 50-52; a faint change of 8 in column 8 row 6 in 70-75, seen only by the most sensitive.
    const MotionIndex index = IndexWith(100, {{10, 20, 1 * 16 + 1, 80},
                                              {24, 26, 1 * 16 + 1, 60},
                                              {50, 52, 10 * 16 + 14, 90},
                                              {70, 75, 6 * 16 + 8, 8}});
    struct Case {
        const char* name;
        std::vector<MotionRegion> regions;
        int32_t sensitivity;
        int64_t minHundredths;
        std::vector<std::pair<int32_t, int32_t>> pictures;   // first and last of each interval
    };
    const Case cases[] = {
        {"whole picture", {}, 5, 0, {{10, 26}, {50, 52}}},
        {"whole picture, most sensitive", {}, 10, 0, {{10, 26}, {50, 52}, {70, 75}}},
        {"top left cell", {{20, 20, 10, 10}}, 5, 0, {{10, 26}}},
        {"two rectangles joined", {{20, 20, 10, 10}, {285, 205, 10, 10}}, 5, 0, {{10, 26}, {50, 52}}},
        {"nothing there", {{100, 100, 40, 40}}, 10, 0, {}},
        {"short ones left out", {}, 5, 100, {{10, 26}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionQuery query;
        query.regions = c.regions;
        query.sensitivity = c.sensitivity;
        query.minHundredths = c.minHundredths;
        std::vector<MotionInterval> intervals;
        ASSERT_EQ(FindMotion(index, query, &intervals), kMotionQueryOk);
        ASSERT_EQ(intervals.size(), c.pictures.size());
        for (size_t i = 0; i < intervals.size(); ++i) {
            EXPECT_EQ(intervals[i].firstRecord, c.pictures[i].first * 7);
            EXPECT_EQ(intervals[i].lastRecord, c.pictures[i].second * 7);
            EXPECT_EQ(intervals[i].firstTime, 1000000 + c.pictures[i].first * 20);
        }
    }
    std::vector<MotionInterval> intervals;
    MotionQuery query;
    query.regions = {{400, 0, 10, 10}};
    EXPECT_EQ(FindMotion(index, query, &intervals), kMotionQueryBadRegion);
    query.regions.clear();
    query.sensitivity = 11;
    EXPECT_EQ(FindMotion(index, query, &intervals), kMotionQueryBadSensitivity);
}

TEST(MotionQuery, TheThresholdRisesWithTheCamerasOwnNoise)
{
    // A camera whose every cell changes by 8 all the time: 8 is its stillness, not motion.
    std::vector<Burst> noise;
    for (int32_t cell = 0; cell < kMotionCells; ++cell) {
        noise.push_back({0, 99, cell, 8});
    }
    const MotionIndex noisy = IndexWith(100, noise);
    const MotionIndex quiet = IndexWith(100, {});
    for (int32_t sensitivity = kMotionSensitivityLeast; sensitivity <= kMotionSensitivityMost; ++sensitivity) {
        EXPECT_GT(MotionThreshold(noisy, sensitivity), 8);
        EXPECT_GT(MotionThreshold(noisy, sensitivity), MotionThreshold(quiet, sensitivity));
        EXPECT_GE(MotionThreshold(quiet, sensitivity), kMotionStoredFloor);
        if (sensitivity > kMotionSensitivityLeast) {
            EXPECT_LE(MotionThreshold(quiet, sensitivity), MotionThreshold(quiet, sensitivity - 1));
        }
    }
}

TEST(MotionIndexBlob, ARoundTripKeepsWhatQueriesReadAndDamageIsRefusedWhole)
{
    // Pictures with a few changed cells and pictures with many (kept as a mask).
    std::vector<Burst> bursts = {{10, 20, 17, 80}, {100, 140, 150, 40}, {200, 201, 0, 255}};
    for (int32_t cell = 0; cell < kMotionCells; cell += 3) {
        bursts.push_back({250, 260, cell, static_cast<uint8_t>(3 + cell)});
    }
    const MotionIndex index = IndexWith(300, bursts);
    std::vector<uint8_t> blob;
    EncodeMotionIndex(index, &blob);
    // A still scene costs a few bytes a picture.
    EXPECT_LT(blob.size(), 300u * 4 + 80u * 3 + 11u * (24 + 64));
    MotionIndex back;
    ASSERT_EQ(DecodeMotionIndex(blob.data(), blob.size(), &back), kMotionBlobOk);
    EXPECT_EQ(back.channel, 3);
    EXPECT_EQ(back.pictureWidth, 320);
    EXPECT_EQ(back.pass, MotionPass::kEveryPicture);
    ASSERT_EQ(back.pictures.size(), index.pictures.size());
    for (size_t i = 0; i < back.pictures.size(); ++i) {
        EXPECT_EQ(back.pictures[i].record, index.pictures[i].record);
        EXPECT_EQ(back.pictures[i].time, index.pictures[i].time);
        EXPECT_EQ(0, memcmp(back.pictures[i].cells, index.pictures[i].cells, kMotionCells)) << i;
    }
    // Every cut and a flipped byte in the header or counts is refused, leaving nothing half read.
    for (size_t cut = 0; cut < blob.size(); cut += 7) {
        EXPECT_EQ(DecodeMotionIndex(blob.data(), cut, &back), kMotionBlobDamaged) << cut;
        EXPECT_TRUE(back.pictures.empty());
    }
    std::vector<uint8_t> foreign = blob;
    foreign[0] = 'X';
    EXPECT_EQ(DecodeMotionIndex(foreign.data(), foreign.size(), &back), kMotionBlobDamaged);
    std::vector<uint8_t> longer = blob;
    longer.push_back(0);
    EXPECT_EQ(DecodeMotionIndex(longer.data(), longer.size(), &back), kMotionBlobDamaged);
    // A record step near the largest number a varint holds (found by the fuzzer): refused, not
    // added past 64 bits.
    const std::vector<uint8_t> hugeStep = {0x4B, 0x4D, 0x49, 0x31, 0x04, 0x40, 0xC0, 0x04, 0x02, 0x0C, 0xA8, 0xD2, 0x04, 0x95, 0xB0, 0x20, 0x00, 0xCA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00, 0x20, 0x28, 0x00};
    EXPECT_EQ(DecodeMotionIndex(hugeStep.data(), hugeStep.size(), &back), kMotionBlobDamaged);
}

TEST(MotionIndexBlob, KeepsTheIndexOfAnyChannelAnIndexRecordCanName)
{
    // Units from 0x8000 on are read as negative: their channel numbers lie far below -1, and the
    // cache must give their indexes back rather than refuse them and have them built again.
    for (const int32_t unit : {0x7FFF, 0x8000, 0xA600, 0xFFFF}) {
        for (const int32_t channel : {0, 1, 0x80}) {
            MotionIndex index = IndexWith(4, {{1, 2, 5, 90}});
            index.channel = IndexRecordChannelNumber(MakeIndexRecord(unit, channel, 0x00, 0));
            std::vector<uint8_t> blob;
            EncodeMotionIndex(index, &blob);
            MotionIndex back;
            ASSERT_EQ(DecodeMotionIndex(blob.data(), blob.size(), &back), kMotionBlobOk) << index.channel;
            EXPECT_EQ(back.channel, index.channel);
            EXPECT_EQ(back.pictures.size(), index.pictures.size());
        }
    }
}
