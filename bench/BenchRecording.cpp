/*
 * Writes made-up recordings through RecordingWriter for the benchmarks and takes measurements
 * around them. WriteRecording is the shared writer: it spreads records round-robin over channels,
 * stamps each with a time of day, lets an optional decorator add packet options, then closes and
 * drops both files from the page cache. The event variant decorates frames with encoded event
 * options. WriteRepeatedCameras instead encodes ten seconds of pictures once and replays them for
 * every channel. BenchDirectory, ResidentKilobytes and KvrtoolPlaySeconds give a place to write, a
 * memory figure and an outside tool's timing.
 */
#include "bench/BenchRecording.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "recording/RecordingWriter.h"
#include "video/StreamEncoder.h"
#include "video/EventRecord.h"

namespace {

// Pages just written stay in the cache in small pieces, which are slower to read than what
// the kernel's read-ahead brings in later. Writing back and dropping them lets every figure
// measure a recording as it is read from disk, once it has been read.
int32_t DropFromPageCache(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return -1;
    }
    // The data is synced first so the pages are clean before DONTNEED asks the kernel to drop
    // them; either step failing gives -1, and the descriptor is closed in both cases.
    const bool dropped = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return dropped ? 0 : -1;
}

// Adds options to the packet of `frame` (counted per channel) of `channel` before it is written.
using PacketDecorator = std::function<void(int32_t channel, int64_t frame, PacketSpec& spec)>;

int32_t WriteRecording(const std::string& mediaPath, const std::string& indexPath, int64_t records, int32_t channels,
                       int32_t payloadBytes, const PacketDecorator& decorate, int64_t startHundredths = 0)
{
    RecordingWriter writer;
    if (channels < 1 || payloadBytes < 1 || writer.Create(mediaPath, indexPath) != 0) {
        return -1;
    }
    PacketSpec spec;
    spec.type = 0x44;
    spec.payload.assign(static_cast<size_t>(payloadBytes), 0x5A);
    // Record i belongs to channel i % channels and frame i / channels: with 16 channels, record 35
    // is channel 3 of frame 2.
    for (int64_t i = 0; i < records; ++i) {
        const int32_t channel = static_cast<int32_t>(i % channels);
        const int64_t frame = i / channels;
        const int64_t hundredths = startHundredths + frame * 4;   // 25 frames per second
        // Channels go four to a unit: channel 5 is unit 1, channel 2.
        spec.unit = static_cast<uint16_t>(channel / 4);
        spec.channel = static_cast<uint16_t>(channel % 4 + 1);
        spec.sequence = static_cast<uint8_t>(frame % 25);
        spec.hundredths = static_cast<uint8_t>(hundredths % 100);
        // With a start of 4,500,000 hundredths, frame 0 gives hour 12, minute 30, second 0; hours
        // wrap at 24, so a start past a day carries on from midnight.
        spec.second = static_cast<uint8_t>(hundredths / 100 % 60);
        spec.minute = static_cast<uint8_t>(hundredths / 6000 % 60);
        spec.hour = static_cast<uint8_t>(hundredths / 360000 % 24);
        // The spec is reused from record to record, so options a decorator appended last time must
        // go.
        spec.options.clear();
        if (decorate) {
            decorate(channel, frame, spec);
        }
        if (writer.WritePacket(spec) < 0) {
            return -1;
        }
    }
    if (writer.Close() != 0) {
        return -1;
    }
    // Dropping comes only after Close, so every byte is written before the cache is emptied.
    return DropFromPageCache(mediaPath) == 0 && DropFromPageCache(indexPath) == 0 ? 0 : -1;
}

}  // namespace

int32_t WriteBenchRecording(const std::string& mediaPath, const std::string& indexPath, int64_t records,
                            int32_t channels, int32_t payloadBytes)
{
    return WriteRecording(mediaPath, indexPath, records, channels, payloadBytes, nullptr);
}

int32_t WriteBenchRecordingFrom(const std::string& mediaPath, const std::string& indexPath, int64_t records,
                                int32_t channels, int32_t payloadBytes, int64_t startHundredths)
{
    return WriteRecording(mediaPath, indexPath, records, channels, payloadBytes, nullptr, startHundredths);
}

int32_t WriteBenchEventRecording(const std::string& mediaPath, const std::string& indexPath, int64_t records,
                                 int32_t channels, int32_t payloadBytes, int32_t eventEvery)
{
    if (eventEvery < 1) {
        return -1;
    }
    constexpr uint32_t kFirstDay = 1230768000u;   // 2009-01-01, the packets' calendar date
    bool encoded = true;
    const int32_t written = WriteRecording(mediaPath, indexPath, records, channels, payloadBytes,
                                           [&](int32_t channel, int64_t frame, PacketSpec& spec) {
        // Only every eventEvery-th frame of a channel carries an event record.
        if (frame % eventEvery != 0) {
            return;
        }
        // eventFrame rounds down to a multiple of eventEvery * 5: with eventEvery 50, frames 0 to
        // 200 share a start at frame 0 and frame 250 begins the next event.
        const int64_t eventFrame = frame - frame % (int64_t{eventEvery} * 5);
        EventSpec event;
        // Frames are 4 hundredths apart, so frame * 4 / 100 is whole seconds: frame 250 is 10 s
        // after kFirstDay.
        event.time = kFirstDay + static_cast<uint32_t>(frame * 4 / 100);
        event.kind = channel % 2 == 0 ? kEventKindMotion : kEventKindAlarm;
        event.place = static_cast<uint8_t>(channel % 4 + 1);
        event.began = kFirstDay + static_cast<uint32_t>(eventFrame * 4 / 100);
        event.texts = {"Camera " + std::to_string(channel)};
        std::vector<uint8_t> option;
        // Once an encoding fails, encoded stays false and the whole call returns -1, even though
        // the files were written.
        encoded = encoded && EncodeEventOption(event, &option) == 0;
        PacketOptionSpec option8;
        option8.kind = kEventOptionKind;
        option8.data.assign(option.begin() + 2, option.end());
        spec.options.push_back(option8);
    });
    return encoded ? written : -1;
}

std::string BenchDirectory(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "kvr-bench").string();
    std::filesystem::create_directories(dir);
    return dir;
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at 0 tests for the prefix; strtol skips the spaces after the colon and stops at
        // the unit that follows the number.
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

double KvrtoolPlaySeconds(const std::string& kvrtool, const std::string& media, const std::string& options,
                          const std::string& mustContain)
{
    // Only the media path is put in single quotes for the shell; the tool path and options go in
    // as they are.
    const std::string command = kvrtool + " play " + options + " --json '" + media + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string out;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        out.append(chunk, got);
    }
    // A nonzero exit status or output lacking mustContain counts as failure; an empty mustContain
    // is found in any output.
    if (pclose(pipe) != 0 || out.find(mustContain) == std::string::npos) {
        return -1;
    }
    const size_t at = out.find("\"wallMs\":");
    // The number right after the wallMs key is read as milliseconds and given back in seconds.
    return at == std::string::npos ? -1 : atof(out.c_str() + at + 9) / 1000.0;
}

void WriteRepeatedCameras(const std::string& media, uint32_t width, uint32_t height, uint32_t fps, uint32_t seconds,
                          int32_t channels, const BenchPicture& draw)
{
    StreamEncoder encoder;
    if (encoder.Open(kVideoCodecH264, width, height, fps, fps) != 0) {
        fprintf(stderr, "cannot open the encoder\n");
        exit(1);
    }
    // Three bytes per pixel, for the packed BGR picture that draw fills.
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 3);
    std::vector<PacketSpec> stream;
    uint8_t sequence = 0;
    for (uint32_t i = 0; i < 10 * fps; ++i) {
        draw(picture.data(), width, height, i);
        PacketSpec spec;
        spec.type = 0x45;
        bool key = false;
        encoder.Encode(picture.data(), &spec.payload, &key);
        // sequence restarts at 0 on each frame the encoder reports as key and counts the frames
        // since it.
        sequence = key ? 0 : static_cast<uint8_t>(sequence + 1);
        spec.sequence = sequence;
        stream.push_back(spec);
    }
    RecordingWriter writer;
    // The index path swaps the media path's last three characters for idx.
    writer.Create(media, media.substr(0, media.size() - 3) + "idx");
    for (uint32_t i = 0; i < seconds * fps; ++i) {
        // Packet i replays encoded picture i modulo the stream's length.
        PacketSpec spec = stream[i % stream.size()];
        spec.time = 1267798029 + i / fps;
        spec.year = 2010;
        spec.month = 3;
        spec.day = 5;
        // At 25 fps, packet 30 is one second after the start time, at hundredth 5 * 4 = 20.
        spec.hundredths = static_cast<uint8_t>(i % fps * (100 / fps));
        for (int32_t c = 0; c < channels; ++c) {
            spec.unit = static_cast<uint16_t>(c / 4);
            spec.channel = static_cast<uint16_t>(c % 4 + 1);
            // Every channel gets the same packet; key frames (sequence 0) are written with 0x00
            // and the others with 0x20.
            writer.WritePacket(spec, spec.sequence == 0 ? 0x00 : 0x20);
        }
    }
    if (writer.Close() != 0) {
        fprintf(stderr, "cannot write %s\n", media.c_str());
        exit(1);
    }
}
