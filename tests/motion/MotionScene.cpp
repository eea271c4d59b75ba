/*
 * Draws each frame of a MotionScene as a noisy BGR gradient with white boxes placed along their
 * moves, codes it with the scene's codec, and writes it as a packet through a RecordingWriter. One
 * noise state runs through every picture in turn, so no two frames share the same noise. SceneTime
 * reads back the packet time a picture at a given millisecond carries.
 */
#include "tests/motion/MotionScene.h"

#include <algorithm>

#include "recording/CaptionText.h"
#include "recording/RecordingWriter.h"
#include "tests/support/CodedPicture.h"
#include "tests/support/TimedPackets.h"
#include "video/StreamEncoder.h"

namespace {

constexpr int32_t kBox = 40;

// Gradients for the still scene, every pixel shaken by up to 6 levels of noise a picture.
std::vector<uint8_t> ScenePicture(const MotionScene& scene, int32_t ms, uint32_t* noise)
{
    std::vector<uint8_t> bgr(static_cast<size_t>(kSceneWidth) * kSceneHeight * 3);
    for (int32_t y = 0; y < kSceneHeight; ++y) {
        for (int32_t x = 0; x < kSceneWidth; ++x) {
            uint8_t* pixel = &bgr[(static_cast<size_t>(y) * kSceneWidth + x) * 3];
            *noise = *noise * 1664525u + 1013904223u;
            // A linear congruential step; its top four bits (0 to 15), mod 13, minus 6 give a
            // shake of -6 to +6. For example, 15 gives 2 and so -4.
            const int32_t shake = static_cast<int32_t>(*noise >> 28) % 13 - 6;
            pixel[0] = static_cast<uint8_t>(std::clamp(60 + x / 4 + shake, 0, 255));
            pixel[1] = static_cast<uint8_t>(std::clamp(70 + y / 3 + shake, 0, 255));
            pixel[2] = static_cast<uint8_t>(std::clamp(90 + (x + y) / 8 + shake, 0, 255));
        }
    }
    for (const BoxMove& box : scene.boxes) {
        // The span is kept at least 1 so a move with equal times does not divide by zero. The
        // clamp parks the box at fromX before fromMs and at toX after toMs. For box 5000 to 9000
        // ms from x 10 to 300, at 7000 ms left is 10 + 290 * 2000 / 4000 = 155.
        const int32_t span = std::max(box.toMs - box.fromMs, 1);
        const int32_t along = std::clamp(ms - box.fromMs, 0, span);
        const int32_t left = box.fromX + (box.toX - box.fromX) * along / span;
        // The box is clipped to the picture on every side, including a left edge below 0.
        for (int32_t y = box.y; y < std::min(box.y + kBox, kSceneHeight); ++y) {
            for (int32_t x = std::max(left, 0); x < std::min(left + kBox, kSceneWidth); ++x) {
                uint8_t* pixel = &bgr[(static_cast<size_t>(y) * kSceneWidth + x) * 3];
                pixel[0] = pixel[1] = pixel[2] = 240;
            }
        }
    }
    return bgr;
}

}  // namespace

int64_t SceneTime(int32_t ms)
{
    return PacketWallClock(BuildPacket(VideoPacket(0, ms).spec).data());
}

bool WriteMotionScene(const std::string& media, const std::string& index, const MotionScene& scene)
{
    RecordingWriter writer;
    StreamEncoder encoder;
    // The stream encoder is opened only for codecs other than JPEG.
    const bool jpeg = scene.codec == kVideoCodecJpeg;
    if (writer.Create(media, index) != 0 ||
        (!jpeg && encoder.Open(scene.codec, kSceneWidth, kSceneHeight, kSceneFps, kSceneKeyInterval) != 0)) {
        return false;
    }
    uint32_t noise = scene.noiseSeed;
    uint8_t sequence = 0;
    for (int32_t frame = 0; frame < scene.seconds * kSceneFps; ++frame) {
        // At 10 pictures a second, frame n is n * 100 ms after startMs.
        const int32_t ms = scene.startMs + frame * 1000 / kSceneFps;
        const std::vector<uint8_t> bgr = ScenePicture(scene, ms, &noise);
        PacketSpec spec = VideoPacket(0, ms, 0, scene.channel).spec;
        // CodePicture may clear this.
        bool key = true;
        if (!CodePicture(scene.codec, bgr, kSceneWidth, kSceneHeight, 85, encoder, &sequence, &spec, &key)) {
            return false;
        }
        // Key frames under a kind reads backwards stop at, the others under one they pass.
        if (writer.WritePacket(spec, key ? 0x00 : 0x20) < 0) {
            return false;
        }
    }
    return writer.Close() == 0;
}
