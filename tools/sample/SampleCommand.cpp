// kvrtool sample: writes a small recording pair to try the other commands on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "recording/IndexPath.h"
#include "recording/RecordingWriter.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/synth/SynthRecording.h"

namespace {

// Every limit here has a bound in the table in ParseSampleArguments except --seconds, which that
// table limits to 3600.
const char kSampleUsage[] =
    "usage: kvrtool sample OUT.kvr [--channels N] [--seconds S] [--fps F]\n"
    "\n"
    "Writes a recording pair (OUT.kvr and its index OUT.idx): N channels (default 4, 1 to 64)\n"
    "of S seconds (default 10) of video at F frames per second (default 25, 1 to 100), a key\n"
    "frame every second, and one G.711 audio block per frame on every channel. The video payloads\n"
    "are placeholders that carry no picture.\n";

constexpr time_t kSampleStart = 1243857600;   // 2009-06-01 12:00:00 UTC

// The defaults match the usage: 4 channels, 10 seconds, 25 frames per second.
struct SampleOptions {
    std::string mediaPath;
    int32_t channels = 4;
    int32_t seconds = 10;
    int32_t fps = 25;
};

// -1 when the arguments are complete, else the exit status.
int ParseSampleArguments(int argc, char** argv, SampleOptions* options)
{
    const int walked = WalkArguments(argc, argv, "sample", kSampleUsage, &options->mediaPath,
                                     [options](const char* name, const char* value) {
        // Each option's name, its upper bound and the field it fills; all of them share the lower
        // bound of 1.
        const struct {
            const char* name;
            int64_t high;
            int32_t* number;
        } numbers[] = {
            {"--channels", 64, &options->channels},
            {"--seconds", 3600, &options->seconds},
            {"--fps", 100, &options->fps},
        };
        for (const auto& number : numbers) {
            if (strcmp(name, number.name) == 0) {
                // The first name that matches decides; TakeInteger's result goes back as it is,
                // without a message from this command.
                return TakeInteger(value, 1, number.high, number.number);
            }
        }
        return kOptionUnknown;
    });
    if (walked >= 0) {
        return walked;
    }
    // Returns -1 only when OUT.kvr was given.
    return RequireArguments(argc, "sample", kSampleUsage, {{"OUT.kvr", !options->mediaPath.empty()}});
}

}  // namespace

int CheckSampleArguments(int argc, char** argv)
{
    SampleOptions options;
    return ParseSampleArguments(argc, argv, &options);
}

int RunSampleCommand(int argc, char** argv)
{
    SampleOptions options;
    const int parsed = ParseSampleArguments(argc, argv, &options);
    if (parsed >= 0) {
        return parsed;
    }
    const std::string& mediaPath = options.mediaPath;
    const int32_t channels = options.channels;
    const int32_t seconds = options.seconds;
    const int32_t fps = options.fps;

    // The index file's path is derived from the media path, and both files are created together.
    const std::string indexPath = IndexPathFor(mediaPath);
    RecordingWriter writer;
    if (writer.Create(mediaPath, indexPath) != 0) {
        fprintf(stderr, "kvrtool: %s: cannot create the recording pair\n", mediaPath.c_str());
        return 1;
    }
    PacketSpec video;
    video.type = 0x44;
    // One 512-byte buffer is reused for every video packet; its bytes are refilled for each frame
    // in the loop.
    video.payload.assign(512, 0);
    PacketSpec audio;
    audio.type = 0x92;
    // 8000 / fps bytes per frame, so at 25 fps each block is 320 bytes. Integer division makes 30
    // fps give 266 bytes, 7980 in a second.
    audio.payload.assign(static_cast<size_t>(8000 / fps), 0xFF);   // mu-law silence
    // seconds * fps frames, and each writes one video and one audio record per channel. The
    // defaults give 250 frames, or 2000 records.
    for (int frame = 0; frame < seconds * fps; ++frame) {
        // Whole hundredths of a second since the start, rounded down: at 25 fps, frame 3 is at 12.
        const int64_t hundredths = static_cast<int64_t>(frame) * 100 / fps;
        for (int channel = 0; channel < channels; ++channel) {
            // Channels are split four to a unit, numbered 1 to 4 inside it: channel 5 becomes unit
            // 1, channel 2.
            video.unit = static_cast<uint16_t>(channel / 4);
            video.channel = static_cast<uint16_t>(channel % 4 + 1);
            // Restarts at 0 at the start of each second. The packet with 0 is written with the
            // other flag at the next WritePacket, which gives the key frame every second named in
            // the usage.
            video.sequence = static_cast<uint8_t>(frame % fps);
            StampPacketTime(&video, kSampleStart, hundredths * 10000);
            // Filling with the low byte of the frame number makes neighbouring frames differ in
            // content.
            memset(video.payload.data(), frame & 0xFF, video.payload.size());
            writer.WritePacket(video, video.sequence == 0 ? 0x00 : 0x10);

            audio.unit = video.unit;
            audio.channel = video.channel;
            // Audio sequence numbers wrap at 64, whatever the frame rate.
            audio.sequence = static_cast<uint8_t>(frame % 64);
            StampPacketTime(&audio, kSampleStart, hundredths * 10000);
            writer.WritePacket(audio, 0x12);
        }
    }
    // A failed close ends with status 1, and no summary line is printed.
    if (writer.Close() != 0) {
        fprintf(stderr, "kvrtool: %s: writing the recording failed\n", mediaPath.c_str());
        return 1;
    }
    printf("wrote %s and %s: %lld records\n", mediaPath.c_str(), indexPath.c_str(),
           static_cast<long long>(writer.RecordsWritten()));
    return 0;
}
