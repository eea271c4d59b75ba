/*
 * Checks the helpers that turn a decoded frame into a saved snapshot. RenderSnapshotImage turns a
 * packed 3-byte-per-pixel frame into an image stored bottom row first, with any caption drawn in a
 * black band at the top left. LaySnapshotCaption picks the caption's lines and font for a given
 * picture size, and BuildBmpFile wraps a rendered image in a BMP file. The checks build an upright
 * pattern with Pattern and compare results against a copy reversed by Flipped.
 */
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/views/SnapshotImage.h"
#include "video/SnapshotBmp.h"
#include "video/TestPattern.h"

namespace {

// Reverses the row order of a packed picture with no row padding, so applying it twice gives back
// the input; with height 9, output row 0 is input row 8.
std::vector<uint8_t> Flipped(const std::vector<uint8_t>& picture, uint32_t width, uint32_t height)
{
    // Each pixel takes 3 bytes, so a 701-pixel row is 2103 bytes here, not rounded up to a
    // multiple of 4.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> flipped(picture.size());
    for (uint32_t y = 0; y < height; ++y) {
        std::copy_n(picture.begin() + (height - 1 - y) * rowBytes, rowBytes, flipped.begin() + y * rowBytes);
    }
    return flipped;
}

// Gives the upright reference picture that every check here derives its expected bytes from.
std::vector<uint8_t> Pattern(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 3);
    DrawTestPattern(picture.data(), width, height, 5, 2);
    return picture;
}

}  // namespace

TEST(SnapshotImage, FramesComeOutBottomRowFirst)
{
    struct Case { VideoCodecId codec; uint32_t width; uint32_t height; };
    for (const Case c : {Case{kVideoCodecJpeg, 352, 288}, Case{kVideoCodecJpeg, 701, 9},
                         Case{kVideoCodecMpeg4, 701, 9}, Case{kVideoCodecH264, 176, 144}}) {
        const std::vector<uint8_t> upright = Pattern(c.width, c.height);
        // Codecs that decode top-down get the upright picture, and the others get it already
        // flipped, so both kinds arrive as their decoder would deliver them. The result must be
        // bottom row first in every case.
        const std::vector<uint8_t> frame = VideoCodecIsTopDown(c.codec) ? upright : Flipped(upright, c.width, c.height);
        std::vector<uint8_t> image;
        // An empty caption draws no band, so the whole image can be compared byte for byte.
        ASSERT_EQ(RenderSnapshotImage(frame.data(), c.width, c.height, c.codec, "", &image), 0);
        // The 701x9 cases give odd row lengths, checking that no row padding is added.
        EXPECT_EQ(image, Flipped(upright, c.width, c.height)) << c.codec << " " << c.width;
    }
}

TEST(SnapshotImage, CaptionStandsInABlackBandAtTopLeft)
{
    const uint32_t width = 701;
    const uint32_t height = 120;
    const uint8_t grey[3] = {0x40, 0x80, 0xC0};
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
    // Repeats the three grey bytes across the frame, so any pixel that differs from grey was
    // changed by the caption.
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = grey[i % 3];
    }
    std::vector<uint8_t> image;
    ASSERT_EQ(RenderSnapshotImage(frame.data(), width, height, kVideoCodecH264, "Mar 05,2010 14:07:09.350", &image), 0);
    ASSERT_EQ(image.size(), frame.size());

    // Every pixel the caption touched is black or the text colour, all of them in a band that
    // starts at the top-left corner; the rest of the frame is untouched.
    const std::vector<uint8_t> upright = Flipped(image, width, height);
    uint32_t black = 0;
    uint32_t text = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &upright[(static_cast<size_t>(y) * width + x) * 3];
            if (std::equal(p, p + 3, grey)) {
                continue;
            }
            const bool isBlack = p[0] == 0 && p[1] == 0 && p[2] == 0;
            // The only colour besides black the caption may leave, compared byte by byte in the
            // image's own order.
            const bool isText = p[0] == 250 && p[1] == 255 && p[2] == 255;
            ASSERT_TRUE(isBlack || isText) << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " "
                                           << int(p[2]);
            (isBlack ? black : text) += 1;
            // Tracks the lowest and rightmost changed pixel, giving the band's extent, since the
            // band starts at (0, 0).
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_EQ(upright[0], 0) << "the band starts at the corner";
    EXPECT_GT(text, 50u);
    EXPECT_GT(black, text);
    EXPECT_GT(right, 60u);
    // Half of 701 is 350, so the band must stay in the left half of the frame.
    EXPECT_LT(right, width / 2);
    EXPECT_GT(bottom, 6u);
    EXPECT_LT(bottom, 30u);
}

TEST(SnapshotImage, FrameWithoutSize)
{
    // Prefilled with bytes, so the empty results below show that the output is cleared and not
    // left as it was.
    std::vector<uint8_t> image(10, 1);
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_EQ(RenderSnapshotImage(pixel, 0, 1, kVideoCodecJpeg, "caption", &image), 0);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(RenderSnapshotImage(pixel, 1, 0, kVideoCodecMpeg4, "caption", &image), 0);
    EXPECT_TRUE(image.empty());
    // A null frame with a size is the only input here that returns -1.
    EXPECT_EQ(RenderSnapshotImage(nullptr, 4, 4, kVideoCodecJpeg, "caption", &image), -1);
}

// Another program's reader takes the BMP file as the picture, odd widths included.
TEST(SnapshotImage, BmpFileReadsBackUpright)
{
    for (const uint32_t width : {701u, 64u}) {
        const uint32_t height = 7;
        const std::vector<uint8_t> upright = Pattern(width, height);
        const std::vector<uint8_t> image = Flipped(upright, width, height);
        // BmpFileSize includes the 4-byte row rounding that BMP needs: 701 pixels give 2103 bytes,
        // padded to 2104, while 64 pixels give 192, which needs none.
        std::vector<uint8_t> file(BmpFileSize(width, height));
        ASSERT_EQ(BuildBmpFile(file.data(), static_cast<uint32_t>(file.size()), image.data(), width, height),
                  static_cast<int32_t>(file.size()));
        // Because the image is bottom row first, as BMP stores rows, a standard reader must see
        // the upright pattern.
        const QImage read = QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP");
        ASSERT_FALSE(read.isNull()) << width;
        ASSERT_EQ(read.width(), static_cast<int>(width));
        ASSERT_EQ(read.height(), static_cast<int>(height));
        // Converted so each scan line has the same 3-byte order and no padding as the pattern,
        // allowing a direct byte compare.
        const QImage bgr = read.convertToFormat(QImage::Format_BGR888);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = bgr.constScanLine(static_cast<int>(y));
            ASSERT_TRUE(std::equal(row, row + width * 3, upright.begin() + y * width * 3)) << width << " row " << y;
        }
    }
}

// A zoomed region's narrow picture keeps its whole caption: the date over the time, smaller only
// when even that is too wide, in a band within the picture, which keeps its size.
TEST(SnapshotImage, ANarrowPictureGetsTheWholeCaptionOnTwoLines)
{
    const std::string caption = "Mar 05,2026 14:07:41.350";
    struct Case {
        uint32_t width, height;
        int lines;
    };
    // Wider pictures take the caption on one line; at 88 and 60 pixels it must break into a date
    // line and a time line.
    for (const Case c : {Case{701, 120, 1}, Case{176, 120, 1}, Case{115, 78, 1}, Case{88, 60, 2}, Case{60, 40, 2}}) {
        const CaptionFit band = LaySnapshotCaption(caption, c.width, c.height);
        const QStringList lines = band.text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), c.lines) << c.width;
        // Joining the lines with a space must give back the caption, so the break falls at the
        // space between the date and the time and nothing is dropped.
        EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), caption);
        EXPECT_TRUE(band.fits) << c.width;
        for (const QString& line : lines) {
            EXPECT_LE(QFontMetrics(band.font).horizontalAdvance(line), static_cast<int>(c.width)) << c.width;
        }
        EXPECT_GE(QFontInfo(band.font).pixelSize(), kSmallestCaptionPixels);

        // What is drawn: black and text only inside the band, text on each of its lines.
        std::vector<uint8_t> frame(static_cast<size_t>(c.width) * c.height * 3, 0x80);
        std::vector<uint8_t> image;
        ASSERT_EQ(RenderSnapshotImage(frame.data(), c.width, c.height, kVideoCodecH264, caption, &image), 0);
        ASSERT_EQ(image.size(), frame.size());
        const std::vector<uint8_t> upright = Flipped(image, c.width, c.height);
        // Splits the band's height evenly by its lines to tell which line a text pixel belongs to;
        // the index is clamped to the last line in case rounding leaves rows past it.
        const int lineHeight = band.size.height() / c.lines;
        std::vector<int> textOnLine(static_cast<size_t>(c.lines), 0);
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                const uint8_t* p = &upright[(static_cast<size_t>(y) * c.width + x) * 3];
                const bool inBand = static_cast<int>(x) < band.size.width() && static_cast<int>(y) < band.size.height();
                // Any byte that is no longer the grey 0x80 must lie inside the band, and every
                // byte inside must differ, so the band covers its rectangle fully and the rest of
                // the picture keeps its size and pixels.
                ASSERT_EQ(p[0] != 0x80, inBand) << c.width << ": " << x << "," << y;
                if (p[0] == 250) {
                    ++textOnLine[static_cast<size_t>(std::min(static_cast<int>(y) / lineHeight, c.lines - 1))];
                }
            }
        }
        for (int line = 0; line < c.lines; ++line) {
            EXPECT_GT(textOnLine[static_cast<size_t>(line)], 40) << c.width << " line " << line;
        }
    }
}
