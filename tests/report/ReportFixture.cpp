/*
 * Decodes PNG bytes to BGRA rows through cairo, pulls the embedded pictures and the file table out
 * of a report's HTML with regexes, and lists folders in name order. ReportCase::SetUp writes two
 * picture recordings, lays them out as a set named "gate", and creates a case holding the four
 * files as sources and three bookmarks. ColourAt and ExpectFrame then check a decoded report
 * picture: ColourAt gives the scene colour a camera shows at a time, and ExpectFrame checks the
 * frame for that colour and the caption band beneath it.
 */
#include "tests/report/ReportFixture.h"

#include <cairo.h>
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "export/Sha256.h"
#include "report/CaptionBand.h"
#include "tests/support/FileBytes.h"

namespace {

// A read cursor over a byte vector that cairo's stream callback pulls from; the vector must
// outlive the decode.
struct PngReading {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// Cairo asks for exactly length bytes. When fewer remain, a read error is returned, so a truncated
// PNG yields an error surface rather than a read past the end.
cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* reading = static_cast<PngReading*>(closure);
    if (reading->bytes->size() - reading->at < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    memcpy(data, reading->bytes->data() + reading->at, length);
    reading->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// Each digit adds 6 bits, and once 8 or more are held the top byte is emitted. Four digits give 24
// bits, so three bytes; two digits before padding give 12 bits, so one byte, with 4 bits dropped.
// High bits shifted out of group are never read again.
std::vector<uint8_t> FromBase64(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const size_t value = digits.find(c);
        if (value == std::string::npos) {
            // Any character that is not a digit stops decoding, whether it is padding or anything
            // else.
            break;   // padding
        }
        group = group << 6 | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(group >> bits));
        }
    }
    return bytes;
}

// The mean of one component over rows [from, to) of a picture.
int32_t Mean(const PngPixels& picture, int32_t from, int32_t to, int component)
{
    int64_t sum = 0;
    for (int32_t y = from; y < to; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            sum += picture.bgra[(static_cast<size_t>(y) * picture.width + x) * 4 + component];
        }
    }
    // Integer division truncates the mean, which the caller's tolerance of 6 absorbs.
    return static_cast<int32_t>(sum / (static_cast<int64_t>(to - from) * picture.width));
}

}  // namespace

// When decoding fails, width and height keep their defaults and bgra stays empty. Rows are copied
// one by one because cairo's stride may exceed width times 4. The surface is destroyed even on
// error.
PngPixels DecodePng(const std::vector<uint8_t>& bytes)
{
    PngPixels pixels;
    PngReading reading{&bytes};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPngBytes, &reading);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        pixels.width = cairo_image_surface_get_width(surface);
        pixels.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const uint8_t* rows = cairo_image_surface_get_data(surface);
        pixels.bgra.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
        for (int32_t y = 0; y < pixels.height; ++y) {
            memcpy(&pixels.bgra[static_cast<size_t>(y) * pixels.width * 4], rows + static_cast<size_t>(y) * stride,
                   static_cast<size_t>(pixels.width) * 4);
        }
    }
    cairo_surface_destroy(surface);
    return pixels;
}

std::vector<PrintedPicture> PrintedPictures(const std::string& html)
{
    // Captures the base64 of the inline PNG, the link to the copied file, and the hash; '.' does
    // not cross line breaks, so a caption must keep its link and hash on one line.
    const std::regex figure("<img src=\"data:image/png;base64,([A-Za-z0-9+/=]*)\"[^>]*>\\s*<figcaption>.*?"
                            "<a href=\"([^\"]*)\">.*?<code class=\"sha256\">([0-9a-f]{64})</code>");
    std::vector<PrintedPicture> pictures;
    for (auto match = std::sregex_iterator(html.begin(), html.end(), figure); match != std::sregex_iterator(); ++match) {
        // Group 3, the hash, goes before group 2, the link, to follow PrintedPicture's field
        // order.
        pictures.push_back(PrintedPicture{FromBase64((*match)[1]), (*match)[3], (*match)[2]});
    }
    return pictures;
}

std::vector<std::pair<std::string, std::string>> PrintedFiles(const std::string& html)
{
    // The middle cell is skipped; each row yields its path and hash.
    const std::regex row("<code class=\"path\">([^<]*)</code></td><td>[^<]*</td><td><code class=\"sha256\">([0-9a-f]*)</code>");
    std::vector<std::pair<std::string, std::string>> files;
    for (auto match = std::sregex_iterator(html.begin(), html.end(), row); match != std::sregex_iterator(); ++match) {
        files.emplace_back((*match)[1], (*match)[2]);
    }
    return files;
}

// A folder that cannot be opened yields an empty list; sorting makes comparisons independent of
// readdir order.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

void ReportCase::SetUp()
{
    // Two cameras over the same four seconds, a key frame a second: Camera 1 and Camera 3.
    first.pictures = second.pictures = 20;
    second.channel = 3;
    second.firstColour = 20;
    second.startMs = 100;   // between Camera 1's pictures
    const std::string a = dir.File("a.kvr");
    const std::string b = dir.File("b.kvr");
    ASSERT_TRUE(WritePictureScene(a, dir.File("a.idx"), first, &firstPictures));
    ASSERT_TRUE(WritePictureScene(b, dir.File("b.idx"), second, &secondPictures));
    ASSERT_EQ(BuildRecordingSet({a, b}, "gate", &set), 0);

    // The case name carries markup characters so the HTML test can check escaping.
    CaseInfo info{"North gate <night> & \"day\"", "R. Vale", "2026/0413", "identity", 1772600000};
    ASSERT_EQ(file.Create(casePath, info), kCaseOk) << file.Problem();
    for (const char* name : {"a.kvr", "a.idx", "b.kvr", "b.idx"}) {
        CaseSource source{dir.File(name), 0, ""};
        ASSERT_EQ(Sha256OfFile(source.path, &source.sha256, &source.size), 0);
        ASSERT_EQ(file.AddSource(source), kCaseOk);
    }
    // The first bookmark's start lands exactly on one of Camera 1's pictures; the second's falls
    // 10 past one of Camera 3's.
    const int64_t seventh = firstPictures[7].time;        // inside a group: decoded from its key frame
    const int64_t late = secondPictures[12].time + 10;    // between two of Camera 3's pictures
    // An empty camera list is read as every camera; an end of -1 means no end. The third bookmark
    // starts 100 before Camera 1's first picture.
    bookmarks = {
        CaseBookmark{0, seventh, seventh + 50, {}, "Gate <opens> & \"shuts\"", "A note\nover two lines", {"vehicle", "a&b"}},
        CaseBookmark{0, late, -1, {2, 7}, "Van leaves", "", {}},    // Camera 8 is not in the recording
        CaseBookmark{0, firstPictures[0].time - 100, -1, {0}, "Before the footage", "", {}},
    };
    // AddBookmark fills each id, which the tests use to build picture file names.
    for (CaseBookmark& bookmark : bookmarks) {
        ASSERT_EQ(file.AddBookmark(&bookmark), kCaseOk);
    }
}

// Returns the colour of the last picture, in vector order, whose time is at or before time, or -1
// if there is none. With pictures at 0, 200 and 400, time 250 gives the second picture's colour.
int32_t ReportCase::ColourAt(uint16_t channel, int64_t time) const
{
    int32_t colour = -1;
    for (const ScenePicture& picture : channel == first.channel ? firstPictures : secondPictures) {
        colour = picture.time <= time ? picture.colour : colour;
    }
    return colour;
}

void ReportCase::ExpectFrame(const PngPixels& picture, int32_t colour) const
{
    ASSERT_EQ(picture.width, first.width);
    ASSERT_EQ(picture.height, first.height + kCaptionBandHeight);
    uint8_t upper[3];
    uint8_t lower[3];
    SceneColours(colour, upper, lower);
    // Only a middle band near the top and one near the bottom are sampled, which keeps away from
    // the edges and from the split between the scene's two colours; for a height of 240, quarter
    // is 60, so rows 30 to 59 and 180 to 209 are sampled.
    const int32_t quarter = first.height / 4;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(Mean(picture, quarter / 2, quarter, c), upper[c], 6) << "colour " << colour << " component " << c;
        EXPECT_NEAR(Mean(picture, first.height - quarter, first.height - quarter / 2, c), lower[c], 6)
            << "colour " << colour << " component " << c;
    }
    // The band: its own grey, with text in it.
    int32_t ink = 0;
    int32_t band = 0;
    for (int32_t y = first.height; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t green = picture.bgra[(static_cast<size_t>(y) * picture.width + x) * 4 + 1];
            ink += green > 0x80 ? 1 : 0;
            band += green == kCaptionBandGrey ? 1 : 0;
        }
    }
    // More than half of the band's pixels must be its exact grey, and over 50 bright green pixels
    // count as caption text.
    EXPECT_GT(band, picture.width * kCaptionBandHeight / 2);
    EXPECT_GT(ink, 50);
}
