#include "tests/export/CameraRecording.h"

#include <memory>

#include "recording/RecordingWriter.h"
#include "tools/synth/SynthAudioSource.h"
#include "tools/synth/SynthRecording.h"
#include "tools/synth/SynthVideoSource.h"

namespace {

constexpr int64_t kStart = 1767323045;   // 2026-01-02T03:04:05

// A source whose packets all come `delay` microseconds later.
class DelayedSource : public SynthSource {
public:
    DelayedSource(std::unique_ptr<SynthSource> source, int64_t delay) : source(std::move(source)), delay(delay) {}
    int64_t NextTime() const override
    {
        const int64_t time = source->NextTime();
        return time < 0 ? time : time + delay;
    }
    int32_t BuildNext(PacketSpec* spec, uint8_t* indexKind) override { return source->BuildNext(spec, indexKind); }

private:
    std::unique_ptr<SynthSource> source;
    int64_t delay;
};

}  // namespace

bool WriteCameraRecording(const std::string& media, const std::string& index, const std::vector<TestCamera>& cameras,
                          int32_t seconds)
{
    std::vector<std::unique_ptr<SynthSource>> sources;
    for (const TestCamera& camera : cameras) {
        SynthVideoFormat format;
        format.width = 176;
        format.height = 144;
        format.framesPerSecond = 10;
        format.keyInterval = camera.keyInterval;
        format.seconds = seconds;
        auto video = std::make_unique<SynthVideoSource>(SynthVideoStream{camera.unit, camera.channel, camera.codec}, format);
        if (camera.events) {
            video->CarryEvents(kStart);
        }
        if (video->Open() != 0) {
            return false;
        }
        sources.push_back(std::make_unique<DelayedSource>(std::move(video), int64_t{camera.delayMs} * 1000));
        if (camera.audioCodec >= 0) {
            auto audio = std::make_unique<SynthAudioSource>(SynthAudioStream{camera.unit, camera.channel, camera.audioCodec, 0},
                                                            440, seconds);
            sources.push_back(std::make_unique<DelayedSource>(std::move(audio), int64_t{camera.delayMs} * 1000));
        }
    }
    RecordingWriter writer;
    return writer.Create(media, index) == 0 && WriteSynthPackets(writer, sources, kStart) > 0 && writer.Close() == 0;
}
