/*
 * Tests the area-averaging BGRA scaler, its proportional height helper, and the JPEG decode that
 * picks a reduced scale before scaling.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pictures/BgraAreaScaler.h"
#include "video/JpegDecoder.h"
#include "video/JpegEncoder.h"

namespace {

// The fourth byte is written as 0, so a 255 in the scaled output shows the scaler sets it rather
// than copying it.
std::vector<uint8_t> Flat(int32_t width, int32_t height, uint8_t b, uint8_t g, uint8_t r)
{
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 4);
    for (size_t at = 0; at < picture.size(); at += 4) {
        picture[at] = b;
        picture[at + 1] = g;
        picture[at + 2] = r;
        picture[at + 3] = 0;
    }
    return picture;
}

}  // namespace

TEST(BgraAreaScaler, ProportionalHeightRoundsAndNeverVanishes)
{
    // The height is the target width times the source height over the source width, rounded to
    // nearest: 160 * 240 / 320 = 120.
    EXPECT_EQ(ProportionalHeight(160, 320, 240), 120);
    EXPECT_EQ(ProportionalHeight(160, 176, 144), 131);   // 130.9
    EXPECT_EQ(ProportionalHeight(100, 300, 1), 1);       // 0.33
    EXPECT_EQ(ProportionalHeight(3, 2, 1), 2);           // 1.5 rounds up
    // A zero width or zero source width gives 0, not the floor of 1.
    EXPECT_EQ(ProportionalHeight(0, 320, 240), 0);
    EXPECT_EQ(ProportionalHeight(160, 0, 240), 0);
}

// Each pixel is the exact average of the area it covers, shrinking or growing by any ratio; the
// fourth byte is always 255 and a flat picture stays exactly flat.
TEST(BgraAreaScaler, AveragesTheAreaEachPixelCovers)
{
    // Columns of 0, 30, 60, 90 in blue; rows of 0 and 100 in green.
    std::vector<uint8_t> from(4 * 2 * 4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* pixel = &from[(y * 4 + x) * 4];
            pixel[0] = static_cast<uint8_t>(x * 30);
            pixel[1] = static_cast<uint8_t>(y * 100);
            pixel[2] = 7;
        }
    }
    std::vector<uint8_t> to(2 * 1 * 4);
    // Each target pixel covers a 2 x 2 block. Blue is (0 + 30) / 2 = 15 and (60 + 90) / 2 = 75,
    // green is (0 + 100) / 2 = 50, red stays 7, and the fourth byte becomes 255.
    ASSERT_TRUE(ScaleBgraArea(from.data(), 4, 2, 16, to.data(), 2, 1));
    EXPECT_EQ(to, (std::vector<uint8_t>{15, 50, 7, 255, 75, 50, 7, 255}));
    // Three from four: each pixel covers a pixel and a third of the source.
    std::vector<uint8_t> three(3 * 4);
    ASSERT_TRUE(ScaleBgraArea(from.data(), 4, 1, 16, three.data(), 3, 1));
    EXPECT_EQ(three[0], 8);    // (0 * 3 + 30 * 1) / 4, rounded
    EXPECT_EQ(three[4], 45);   // (30 * 2 + 60 * 2) / 4
    EXPECT_EQ(three[8], 83);   // (60 * 1 + 90 * 3) / 4, rounded

    // From 37 x 23 the picture is shrunk to 17 x 5, grown to 1024 x 768, and made narrower but
    // taller at 3 x 300.
    for (const auto& size : {std::pair{17, 5}, std::pair{1024, 768}, std::pair{3, 300}}) {
        const std::vector<uint8_t> flat = Flat(37, 23, 12, 34, 56);
        std::vector<uint8_t> out(static_cast<size_t>(size.first) * size.second * 4);
        ASSERT_TRUE(ScaleBgraArea(flat.data(), 37, 23, 37 * 4, out.data(), size.first, size.second));
        for (size_t at = 0; at < out.size(); at += 4) {
            ASSERT_EQ(out[at], 12);
            ASSERT_EQ(out[at + 1], 34);
            ASSERT_EQ(out[at + 2], 56);
            ASSERT_EQ(out[at + 3], 255);
        }
    }
}

// Rows further apart than the width are read as rows; sizes that make no picture are refused.
TEST(BgraAreaScaler, HonoursTheStrideAndRefusesBadSizes)
{
    std::vector<uint8_t> from = {10, 10, 10, 0, 200, 200, 200, 0, 30, 30, 30, 0, 200, 200, 200, 0};
    std::vector<uint8_t> to(4);
    // With a stride of 8 and a width of 1, the rows start at bytes 0 and 8, so only 10 and 30 are
    // read, giving 20. The 200s between them lie in the padding.
    ASSERT_TRUE(ScaleBgraArea(from.data(), 1, 2, 8, to.data(), 1, 1));
    EXPECT_EQ(to[0], 20);
    // A stride of 4 is shorter than a row of two 4-byte pixels.
    EXPECT_FALSE(ScaleBgraArea(from.data(), 2, 2, 4, to.data(), 1, 1));
    EXPECT_FALSE(ScaleBgraArea(from.data(), 0, 2, 8, to.data(), 1, 1));
    EXPECT_FALSE(ScaleBgraArea(from.data(), 1, 2, 8, to.data(), 1, 0));
}

// The colour decode takes the smallest of the decompressor's scales at least the size asked.
TEST(BgraAreaScaler, JpegColourDecodeTakesTheSmallestScaleAtLeastAsked)
{
    std::vector<uint8_t> bgr(static_cast<size_t>(640) * 480 * 3);
    for (size_t at = 0; at < bgr.size(); at += 3) {
        bgr[at] = 40;
        bgr[at + 1] = 120;
        bgr[at + 2] = 200;
    }
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(bgr.data(), 640, 480, 90, false, &jpeg), 0);
    JpegDecoder* decoder = CreateJpegDecoder();
    ASSERT_NE(decoder, nullptr);
    struct Case {
        int32_t minWidth;
        int32_t minHeight;
        int32_t width;
        int32_t height;
    };
    // The expected sizes are eighths of 640 x 480. 161 wide passes 1/4 (160) and lands on 3/8 (240
    // x 180). 700 wide exceeds the full size and gets 640 x 480. 200 high passes 3/8 (180) and
    // lands on 1/2 (240).
    for (const Case& c : {Case{160, 120, 160, 120}, Case{161, 1, 240, 180}, Case{1, 1, 80, 60},
                          Case{700, 1, 640, 480}, Case{1, 200, 320, 240}}) {
        std::vector<uint8_t> out(static_cast<size_t>(640) * 480 * 4);
        int32_t fullWidth = 0;
        int32_t fullHeight = 0;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_EQ(ReadJpegColourScaled(decoder, jpeg.data(), static_cast<uint32_t>(jpeg.size()), c.minWidth,
                                       c.minHeight, out.data(), out.size(), &fullWidth, &fullHeight, &width, &height),
                  0);
        EXPECT_EQ(fullWidth, 640);
        EXPECT_EQ(fullHeight, 480);
        EXPECT_EQ(width, c.width) << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(height, c.height) << c.minWidth << "x" << c.minHeight;
        EXPECT_NEAR(out[0], 40, 3);
        EXPECT_NEAR(out[1], 120, 3);
        EXPECT_NEAR(out[2], 200, 3);
        // The decoder fills the fourth byte with 255, as the scaler does.
        EXPECT_EQ(out[3], 255);
    }
    // 100 bytes cannot hold even the smallest scale, 80 x 60 x 4.
    std::vector<uint8_t> small(100);
    int32_t ignored = 0;
    EXPECT_EQ(ReadJpegColourScaled(decoder, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 160, 120, small.data(),
                                   small.size(), &ignored, &ignored, &ignored, &ignored),
              -1);
    FreeJpegDecoder(decoder);
}
