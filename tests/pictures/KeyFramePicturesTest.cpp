/*
 * Checks KeyFramePictures against recordings from WritePictureScene, whose every picture has its
 * own two flat colours, so the halves of a small picture tell which record it was made from and
 * whether it is upright. Each test writes a scene to a temporary pair, opens the reader through an
 * opener, asks FindKeyFrame, MakeAt or Make, and compares the result with the ScenePicture list
 * the writer filled in. KeyAtOrBefore picks the expected key frame for a time, and ExpectPictureOf
 * compares record, time, channel and colours. Asks made before a successful Open, or after Close,
 * give kPictureNotOpen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/KeyFramePictures.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"
#include "tests/pictures/PictureScene.h"
#include "tests/support/TempDir.h"

namespace {

// Largest difference allowed in blue, green or red between a half's mean and the colour written.
// It is half the 12 levels by which neighbouring colours differ in blue.
constexpr int32_t kTolerance = 6;

struct CodecCase {
    VideoCodecId codec;
    const char* name;
};

const CodecCase kCodecs[] = {{kVideoCodecH264, "H.264"}, {kVideoCodecMpeg4, "MPEG-4"}, {kVideoCodecJpeg, "JPEG"}};

// The last key frame written at or before `time`; null when none.
const ScenePicture* KeyAtOrBefore(const std::vector<ScenePicture>& written, int64_t time)
{
    const ScenePicture* found = nullptr;
    // Keeps overwriting `found` rather than stopping at the first match, so with `written` in time
    // order the result is the latest key frame. With a key frame every fifth picture, the time of
    // record 7 gives record 5.
    for (const ScenePicture& picture : written) {
        if (picture.key && picture.time <= time) {
            found = &picture;
        }
    }
    return found;
}

// Fails unless `picture` was made from `key` on `channel`: the same record and caption time, and
// each half's mean within kTolerance of the key's colours. Checking the halves apart catches a
// picture turned upside down, which swaps the upper and lower colours.
void ExpectPictureOf(const SmallPicture& picture, const ScenePicture& key, int32_t channel, const std::string& where)
{
    EXPECT_EQ(picture.record, key.record) << where;
    EXPECT_EQ(picture.time, key.time) << where;
    EXPECT_EQ(picture.channel, channel) << where;
    EXPECT_LE(UpperDifference(picture, key.colour), kTolerance) << where;
    EXPECT_LE(LowerDifference(picture, key.colour), kTolerance) << where;
}

// A temporary pair of recording files. `dir` is declared first so it is built before the
// initializers of `media` and `index` call dir.File.
struct SceneFiles {
    TempDir dir;
    std::string media = dir.File("scene.kvr");
    std::string index = dir.File("scene.idx");
    std::vector<ScenePicture> written;
};

}  // namespace

// Between any two pictures, the picture made is the last key frame's, not the latest picture's,
// upright and at the width asked, for every codec.
TEST(KeyFramePictures, MakesTheKeyFrameAtOrBeforeEachTime)
{
    for (const CodecCase& c : kCodecs) {
        SceneFiles files;
        PictureScene scene;
        scene.codec = c.codec;
        ASSERT_TRUE(WritePictureScene(files.media, files.index, scene, &files.written)) << c.name;
        KeyFramePictures pictures;
        ASSERT_EQ(pictures.Open(PairOpener(files.media, files.index)), kPictureOk) << c.name;
        for (const ScenePicture& asked : files.written) {
            // Each picture is asked once at its own time and once 10 hundredths later. At 5
            // pictures a second, pictures lie 20 hundredths apart, so the second time falls
            // halfway to the next picture, where the answer must still be the key frame at or
            // before it.
            for (const int64_t time : {asked.time, asked.time + 10}) {
                const std::string where = std::string(c.name) + " at " + std::to_string(time);
                const ScenePicture* key = KeyAtOrBefore(files.written, time);
                // This requires the scene to begin with a key frame, so that every time asked has
                // one.
                ASSERT_NE(key, nullptr);
                int32_t record = -1;
                int64_t keyTime = -1;
                ASSERT_EQ(pictures.FindKeyFrame(0, time, &record, &keyTime), kPictureOk) << where;
                EXPECT_EQ(record, key->record) << where;
                EXPECT_EQ(keyTime, key->time) << where;
                SmallPicture picture;
                // A 320x240 scene asked at 160 wide comes out 160x120, four bytes a pixel:
                // 160*120*4 = 76800 bytes.
                ASSERT_EQ(pictures.MakeAt(0, time, 160, &picture), kPictureOk) << where;
                ASSERT_EQ(picture.width, 160) << where;
                ASSERT_EQ(picture.height, 120) << where;
                ASSERT_EQ(picture.bgra.size(), size_t{160} * 120 * 4) << where;
                ExpectPictureOf(picture, *key, 0, where);
                // Byte 3 of each four is alpha, and every pixel must be fully opaque.
                for (size_t at = 3; at < picture.bgra.size(); at += 4) {
                    ASSERT_EQ(picture.bgra[at], 255) << where;
                }
            }
        }
    }
}

// Height follows the picture as a view shows it: the sizes a view halves in width or doubles in
// height keep their shown proportions; narrow and wide pictures alike.
TEST(KeyFramePictures, HeightKeepsTheShownProportions)
{
    struct Case {
        VideoCodecId codec;
        int32_t width;
        int32_t height;
        int32_t smallWidth;
        int32_t smallHeight;
    };
    // Expected heights follow the shown proportions. 320x240 keeps 4:3, so 16 wide gives 12.
    // 352x144 is shown at double height and 704x288 at half width, both as 352x288, so 160 wide
    // comes to 160*288/352 = 130.9, given as 131; 176x144, taken as it is, gives the same. 640x360
    // at 101 wide gives 56.8, given as 57.
    const Case cases[] = {
        {kVideoCodecJpeg, 320, 240, 16, 12},       {kVideoCodecJpeg, 320, 240, 1024, 768},
        {kVideoCodecH264, 320, 240, 1024, 768},    {kVideoCodecJpeg, 352, 144, 160, 131},
        {kVideoCodecMpeg4, 704, 288, 160, 131},    {kVideoCodecJpeg, 640, 360, 101, 57},
        {kVideoCodecH264, 176, 144, 160, 131},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                                  std::to_string(c.smallWidth);
        SceneFiles files;
        PictureScene scene;
        scene.codec = c.codec;
        scene.width = c.width;
        scene.height = c.height;
        scene.pictures = 1;
        ASSERT_TRUE(WritePictureScene(files.media, files.index, scene, &files.written)) << where;
        KeyFramePictures pictures;
        ASSERT_EQ(pictures.Open(PairOpener(files.media, files.index)), kPictureOk) << where;
        SmallPicture picture;
        ASSERT_EQ(pictures.Make(0, c.smallWidth, &picture), kPictureOk) << where;
        EXPECT_EQ(picture.width, c.smallWidth) << where;
        EXPECT_EQ(picture.height, c.smallHeight) << where;
        ExpectPictureOf(picture, files.written[0], 0, where);
    }
}

TEST(KeyFramePictures, SaysWhyThereIsNoPicture)
{
    SceneFiles files;
    PictureScene scene;
    // The first picture lies a minute after the scenes' start, so scene time 0 comes before every
    // key frame.
    scene.startMs = 60000;
    ASSERT_TRUE(WritePictureScene(files.media, files.index, scene, &files.written));
    KeyFramePictures pictures;
    SmallPicture picture;
    int32_t record = -1;
    int64_t keyTime = -1;
    // Before any successful Open, every call answers kPictureNotOpen, and so does Open itself when
    // its opener fails or the files do not exist.
    EXPECT_EQ(pictures.MakeAt(0, files.written[0].time, 160, &picture), kPictureNotOpen);
    EXPECT_EQ(pictures.Open([](MediaFileMng&) { return kMediaOpenFailed; }), kPictureNotOpen);
    EXPECT_EQ(pictures.Open(PairOpener(files.dir.File("none.kvr"), files.dir.File("none.idx"))), kPictureNotOpen);
    EXPECT_EQ(pictures.Make(0, 160, &picture), kPictureNotOpen);

    ASSERT_EQ(pictures.Open(PairOpener(files.media, files.index)), kPictureOk);
    // One hundredth before the first picture has no key frame at or before it. Channel 5, where
    // the scene wrote nothing, has none either.
    EXPECT_EQ(pictures.FindKeyFrame(0, files.written[0].time - 1, &record, &keyTime), kPictureNoKeyFrame);
    EXPECT_EQ(pictures.MakeAt(0, PictureSceneTime(0), 160, &picture), kPictureNoKeyFrame);
    EXPECT_EQ(pictures.MakeAt(5, files.written.back().time, 160, &picture), kPictureNoKeyFrame);
    EXPECT_EQ(pictures.Make(1, 160, &picture), kPictureNoKeyFrame);    // a picture between key frames
    EXPECT_EQ(pictures.Make(-1, 160, &picture), kPictureNoKeyFrame);
    EXPECT_EQ(pictures.Make(static_cast<int32_t>(files.written.size()), 160, &picture), kPictureNoKeyFrame);
    // Widths are checked against kSmallPictureLeastWidth .. kSmallPictureMostWidth, and zero lies
    // below that range.
    for (const int32_t width : {kSmallPictureLeastWidth - 1, kSmallPictureMostWidth + 1, 0}) {
        EXPECT_EQ(pictures.Make(0, width, &picture), kPictureBadWidth) << width;
    }
    // No call in this test has succeeded, so the picture must still be empty, with width 0.
    EXPECT_TRUE(picture.bgra.empty());
    EXPECT_EQ(picture.width, 0);

    pictures.Close();
    EXPECT_EQ(pictures.Make(0, 160, &picture), kPictureNotOpen);
}

// A key frame whose bytes are spoilt gives kPictureDamaged and no picture; the key frames around
// it, before and after, still come out right from the same decoders.
TEST(KeyFramePictures, DamagedKeyFrameIsDamagedAndTheOthersStillDecode)
{
    for (const CodecCase& c : kCodecs) {
        // A payload filled with zeros and one filled with 0xFF must both read as damaged.
        for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
            const std::string where = std::string(c.name) + " filled with " + std::to_string(fill);
            SceneFiles files;
            PictureScene scene;
            scene.codec = c.codec;
            ASSERT_TRUE(WritePictureScene(files.media, files.index, scene, &files.written)) << where;
            // With a key frame every fifth picture, record 10 is the third key frame; the
            // assertion holds the test to that.
            const ScenePicture& damaged = files.written[10];
            ASSERT_TRUE(damaged.key);
            // Only the payload is overwritten, at the offset the writer noted, so the packet's
            // header stays as written.
            ASSERT_TRUE(OverwriteBytes(files.media, damaged.payloadOffset, damaged.payloadLength, fill));
            KeyFramePictures pictures;
            ASSERT_EQ(pictures.Open(PairOpener(files.media, files.index)), kPictureOk) << where;
            SmallPicture picture;
            // Records before, after and at the start of the recording are each made between asks
            // for the damaged one, so a decoder left broken by it would show in the next good
            // picture. MakeAt at damaged.time + 10 lands on record 10, the key frame at or before
            // that time.
            for (const int32_t good : {5, 15, 0}) {
                ASSERT_EQ(pictures.Make(good, 160, &picture), kPictureOk) << where << ", record " << good;
                ExpectPictureOf(picture, files.written[static_cast<size_t>(good)], 0, where);
                EXPECT_EQ(pictures.MakeAt(0, damaged.time + 10, 160, &picture), kPictureDamaged) << where;
                // A failure clears what an earlier success put in `picture`.
                EXPECT_EQ(picture.width, 0) << where;
                EXPECT_TRUE(picture.bgra.empty()) << where;
            }
        }
    }
}

// In a set the key frame at or before a time may lie in the recording before: the second one here
// starts inside a group of pictures, and its own first key frame comes later. Its camera changes
// codec from one recording to the next.
TEST(KeyFramePictures, KeyFramesAcrossTheRecordingsOfASet)
{
    TempDir dir;
    PictureScene first;
    first.codec = kVideoCodecMpeg4;
    first.pictures = 20;   // 0 .. 3.8 s
    PictureScene second;
    second.startMs = 4000;
    second.firstColour = 20;
    second.skipped = 2;    // its first key frame is its fourth picture, at 4.6 s
    second.pictures = 10;
    std::vector<ScenePicture> firstWritten;
    std::vector<ScenePicture> secondWritten;
    ASSERT_TRUE(WritePictureScene(dir.File("a.kvr"), dir.File("a.idx"), first, &firstWritten));
    ASSERT_TRUE(WritePictureScene(dir.File("b.kvr"), dir.File("b.idx"), second, &secondWritten));
    ASSERT_FALSE(secondWritten[0].key);
    ASSERT_TRUE(secondWritten[3].key);
    // The set's records: the first recording's, then the second's.
    std::vector<ScenePicture> written = firstWritten;
    // Records of a set number on: the second recording's ten pictures become records 20 .. 29.
    for (ScenePicture picture : secondWritten) {
        picture.record += static_cast<int32_t>(firstWritten.size());
        written.push_back(picture);
    }
    RecordingSet set;
    // The files are listed second one first, while the expected records put the first recording's
    // pictures before the second's.
    ASSERT_EQ(BuildRecordingSet({dir.File("b.kvr"), dir.File("a.kvr")}, "day", &set), 0);
    KeyFramePictures pictures;
    ASSERT_EQ(pictures.Open([&set](MediaFileMng& reader) { return reader.OpenSet(set, false); }), kPictureOk);

    // The times lie within the first recording, in the gap before the second's first key frame at
    // 4.6 s, exactly on that key frame, and after it. For 4100 and 4500 ms the key frame expected
    // lies in the first recording.
    for (const int32_t ms : {1200, 3500, 3900, 4100, 4500, 4600, 4700, 9000}) {
        const std::string where = "at " + std::to_string(ms) + " ms";
        const ScenePicture* key = KeyAtOrBefore(written, PictureSceneTime(ms));
        ASSERT_NE(key, nullptr) << where;
        EXPECT_EQ(key->record < 20, ms < 4600) << where;
        SmallPicture picture;
        ASSERT_EQ(pictures.MakeAt(0, PictureSceneTime(ms), 160, &picture), kPictureOk) << where;
        ExpectPictureOf(picture, *key, 0, where);
    }
}
