/*
 * Writes test recordings whose pictures each hold two flat colours, one per half, and measures how
 * near a small picture comes to them. WritePictureScene draws each picture with ScenePictureOf and
 * codes it with CodePicture; the stream encoder is opened only for codecs other than JPEG. It
 * writes each picture with RecordingWriter and notes its record, time, key flag, colour and
 * payload place. Tests compare against that list with UpperDifference and LowerDifference, and
 * spoil payloads with OverwriteBytes.
 */
#include "tests/pictures/PictureScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Tav/TavPacketUtil.h"
#include "recording/CaptionText.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingWriter.h"
#include "tests/support/CodedPicture.h"
#include "tests/support/TimedPackets.h"
#include "video/StreamEncoder.h"

namespace {

// Rows above height / 2 take the upper colour and the rest take the lower colour, three BGR bytes
// a pixel. For 240 rows that is rows 0 .. 119 and rows 120 .. 239.
std::vector<uint8_t> ScenePictureOf(const PictureScene& scene, int32_t colour)
{
    uint8_t upper[3];
    uint8_t lower[3];
    SceneColours(colour, upper, lower);
    std::vector<uint8_t> bgr(static_cast<size_t>(scene.width) * scene.height * 3);
    for (int32_t y = 0; y < scene.height; ++y) {
        const uint8_t* fill = y < scene.height / 2 ? upper : lower;
        for (int32_t x = 0; x < scene.width; ++x) {
            std::copy(fill, fill + 3, &bgr[(static_cast<size_t>(y) * scene.width + x) * 3]);
        }
    }
    return bgr;
}

int32_t HalfDifference(const SmallPicture& picture, int32_t colour, bool upperHalf)
{
    uint8_t upper[3];
    uint8_t lower[3];
    SceneColours(colour, upper, lower);
    // Rows within height / 8 (at least 1) of the middle are left out, where the two colours may
    // blend. For a 120-row picture the margin is 15: the upper half measured is rows 0 .. 44 and
    // the lower half rows 75 .. 119.
    const int32_t margin = std::max(picture.height / 8, 1);
    const int32_t from = upperHalf ? 0 : picture.height / 2 + margin;
    const int32_t to = upperHalf ? picture.height / 2 - margin : picture.height;
    // When there are no rows to measure, as at height 2, or the pixels are of the wrong count, the
    // result is 255, the largest difference, so any tolerance check fails.
    if (to <= from || picture.bgra.size() != static_cast<size_t>(picture.width) * picture.height * 4) {
        return 255;
    }
    int64_t sums[3] = {};
    for (int32_t y = from; y < to; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                sums[c] += picture.bgra[(static_cast<size_t>(y) * picture.width + x) * 4 + c];
            }
        }
    }
    const int64_t count = static_cast<int64_t>(to - from) * picture.width;
    const uint8_t* expected = upperHalf ? upper : lower;
    int32_t worst = 0;
    for (int c = 0; c < 3; ++c) {
        // Adding count / 2 before dividing rounds each mean to the nearest level. Alpha, component
        // 3, is not compared.
        worst = std::max(worst, static_cast<int32_t>(std::llabs((sums[c] + count / 2) / count - expected[c])));
    }
    return worst;
}

}  // namespace

void SceneColours(int32_t colour, uint8_t upper[3], uint8_t lower[3])
{
    // Neighbouring colours lie 12 levels apart in blue, further in the rest.
    const int32_t step = colour % 16;
    // Step is colour % 16 and band is colour / 16 % 4, so colours repeat every 64. Colour 20 has
    // step 4 and band 1: upper blue 78, green 80, red 180; lower blue 177, green 150, red 60.
    const int32_t band = colour / 16 % 4;
    upper[0] = static_cast<uint8_t>(30 + step * 12);
    upper[1] = static_cast<uint8_t>(30 + band * 50);
    upper[2] = 180;
    lower[0] = static_cast<uint8_t>(225 - step * 12);
    lower[1] = static_cast<uint8_t>(200 - band * 50);
    lower[2] = 60;
}

int64_t PictureSceneTime(int32_t ms)
{
    // The time comes from a video packet built at `ms` like those WritePictureScene writes, so it
    // agrees with the times it records.
    return PacketWallClock(BuildPacket(VideoPacket(0, ms).spec).data());
}

bool WritePictureScene(const std::string& media, const std::string& index, const PictureScene& scene,
                       std::vector<ScenePicture>* written)
{
    written->clear();
    RecordingWriter writer;
    StreamEncoder encoder;
    const bool jpeg = scene.codec == kVideoCodecJpeg;
    if (writer.Create(media, index) != 0 ||
        (!jpeg && encoder.Open(scene.codec, static_cast<uint32_t>(scene.width), static_cast<uint32_t>(scene.height),
                               static_cast<uint32_t>(scene.fps), static_cast<uint32_t>(scene.keyInterval)) != 0)) {
        return false;
    }
    uint8_t sequence = 0;
    for (int32_t frame = 0; frame < scene.skipped + scene.pictures; ++frame) {
        const int32_t colour = scene.firstColour + frame;
        const std::vector<uint8_t> bgr = ScenePictureOf(scene, colour);
        // Skipped pictures take times before startMs, so the first picture written lands on it. At
        // 5 pictures a second with two skipped, frame 5 is at startMs + 600.
        const int32_t ms = scene.startMs + (frame - scene.skipped) * 1000 / scene.fps;
        PacketSpec spec = VideoPacket(0, ms, 0, scene.channel).spec;
        bool key = true;
        if (!CodePicture(scene.codec, bgr, static_cast<uint32_t>(scene.width), static_cast<uint32_t>(scene.height), 90,
                         encoder, &sequence, &spec, &key)) {
            return false;
        }
        // Skipped pictures are still coded, so the encoder's group of pictures begins before the
        // recording does.
        if (frame < scene.skipped) {
            continue;
        }
        const std::vector<uint8_t> packet = BuildPacket(spec);
        const int64_t offset = writer.WritePacket(spec, key ? 0x00 : 0x20);
        if (offset < 0) {
            return false;
        }
        ScenePicture picture;
        picture.record = static_cast<int32_t>(written->size());
        picture.time = PacketWallClock(packet.data());
        picture.key = key;
        picture.colour = colour;
        // The packet's file offset plus the payload's place within the packet, so OverwriteBytes
        // can reach the coded picture alone.
        picture.payloadOffset = offset + (TavGetPayload(packet.data()) - packet.data());
        picture.payloadLength = TavGetPayloadLength(packet.data());
        written->push_back(picture);
    }
    return writer.Close() == 0;
}

PictureReaderOpener PairOpener(const std::string& media, const std::string& index)
{
    // The strings are captured by value, so the opener still holds them after the caller's copies
    // are gone.
    return [media, index](MediaFileMng& reader) { return reader.Open(media.c_str(), index.c_str()); };
}

int32_t UpperDifference(const SmallPicture& picture, int32_t colour)
{
    return HalfDifference(picture, colour, true);
}

int32_t LowerDifference(const SmallPicture& picture, int32_t colour)
{
    return HalfDifference(picture, colour, false);
}

bool OverwriteBytes(const std::string& path, int64_t offset, int32_t length, uint8_t value)
{
    // r+b opens an existing file for writing without truncating it. The file is closed even when a
    // seek or a write fails.
    FILE* file = fopen(path.c_str(), "r+b");
    if (file == nullptr) {
        return false;
    }
    bool done = fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
    for (int32_t i = 0; done && i < length; ++i) {
        done = fputc(value, file) != EOF;
    }
    return fclose(file) == 0 && done;
}
