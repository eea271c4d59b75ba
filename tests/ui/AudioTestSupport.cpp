/*
 * Provides test doubles and helpers for the audio tests. TestWaveOut installs itself as the
 * wave-out service for its lifetime and forwards each call to an inner implementation unless that
 * call's fail flag is set. It counts writes and close attempts, and points SDL's disk audio file
 * at a numbered file per opened device so ReadDeviceSamples can read the output back. DebugCapture
 * gathers text under a lock, and ScopedEnv sets an environment variable and restores it
 * afterwards. PumpUntil and PumpFor drive the Qt event loop, and the remaining functions compare
 * sample streams and build audio packets.
 */
#include "tests/ui/AudioTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Tav/TavPacketUtil.h"
#include "audio/MuLaw.h"
#include "ui/sound/WaveOut.h"

TestWaveOut::TestWaveOut(std::string directory) : directory(std::move(directory))
{
    WaveOutSetService(this);
}

TestWaveOut::~TestWaveOut()
{
    // The service is removed before cleanup. Handles that never closed successfully are then reset
    // and closed on the inner implementation directly.
    WaveOutSetService(nullptr);
    for (WaveOutHandle handle : open) {
        inner.Reset(handle);
        inner.Close(handle);
    }
}

int32_t TestWaveOut::Open(WaveOutHandle* handle, const WaveFormat& format, const WindowHandle& callback)
{
    // A forced failure returns before the lock, so the device counter does not move.
    if (failOpen) {
        return kWaveOutNoDriver;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // The file name is set just before inner.Open under the lock, so the nth successful open
    // writes device-n.raw. A failed open leaves the next attempt reusing the same number.
    setenv("SDL_DISKAUDIOFILE", DeviceFile(opened).c_str(), 1);
    const int32_t result = inner.Open(handle, format, callback);
    if (result == kWaveOutOk) {
        ++opened;
        open.insert(*handle);
    }
    return result;
}

int32_t TestWaveOut::Write(WaveOutHandle handle, WaveHeader* header)
{
    ++writes;
    return failWrite ? kWaveOutError : inner.Write(handle, header);
}

int32_t TestWaveOut::Close(WaveOutHandle handle)
{
    // Attempts are counted even when failClose refuses them.
    ++closeAttempts;
    if (failClose) {
        return kWaveOutError;
    }
    const int32_t result = inner.Close(handle);
    if (result == kWaveOutOk) {
        std::lock_guard<std::mutex> lock(mutex);
        // Only a successful close forgets the handle, so the destructor still closes the ones that
        // failed.
        open.erase(handle);
    }
    return result;
}

int32_t TestWaveOut::SetVolume(uint32_t deviceId, uint32_t volume)
{
    return failSetVolume ? kWaveOutError : inner.SetVolume(deviceId, volume);
}

std::string TestWaveOut::DeviceFile(int32_t n) const
{
    return directory + "/device-" + std::to_string(n) + ".raw";
}

void DebugCapture::Write(const char* written)
{
    std::lock_guard<std::mutex> lock(mutex);
    text += written;
}

std::string DebugCapture::Text()
{
    std::lock_guard<std::mutex> lock(mutex);
    return text;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name(name)
{
    if (const char* current = getenv(name)) {
        had = true;
        old = current;
    }
    setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv()
{
    if (had) {
        setenv(name.c_str(), old.c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            // One last check after the deadline catches a condition that came true during the
            // final pump.
            return done();
        }
        // Each pass handles events for at most 5 ms before re-checking.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void PumpFor(int32_t milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

std::vector<int16_t> ReadDeviceSamples(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An odd trailing byte is dropped; samples are taken in native byte order.
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> DeviceSamples(const std::vector<uint8_t>& buffer, bool muLaw)
{
    std::vector<int16_t> samples;
    if (muLaw) {
        for (uint8_t code : buffer) {
            samples.push_back(MuLawExpand(code));
        }
    } else {
        samples.resize(buffer.size() / 2);
        memcpy(samples.data(), buffer.data(), samples.size() * 2);
    }
    return samples;
}

int64_t FindSamples(const std::vector<int16_t>& haystack, const std::vector<int16_t>& needle)
{
    if (needle.empty() || needle.size() > haystack.size()) {
        return -1;
    }
    for (size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
        // Comparing the first sample first skips the full memcmp at most offsets; the earliest
        // match wins.
        if (haystack[at] == needle[0] && memcmp(&haystack[at], needle.data(), needle.size() * 2) == 0) {
            return static_cast<int64_t>(at);
        }
    }
    return -1;
}

std::vector<uint8_t> PayloadBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    // Every byte lands in 0x10 to 0x6F, since 0x10 plus a value below 0x60 is at most 0x6F.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // Mu-law 0xFF and 0x7F are silence; keep every byte away from both.
        byte = static_cast<uint8_t>(0x10 + (state >> 24) % 0x60);
    }
    return bytes;
}

std::vector<uint8_t> AudioPacketClaiming(int32_t codec, int32_t track, uint32_t payloadLength, size_t present)
{
    // The header claims payloadLength bytes while only `present` follow, so a packet can claim
    // more payload than it carries.
    std::vector<uint8_t> packet(60 + present, 0);
    const uint32_t total = 60 + payloadLength;
    // The type byte keeps only the codec's low four bits, and the track is placed in the sequence
    // byte's top two bits.
    packet[offsetof(PacketHeader, type)] = static_cast<uint8_t>(0x90 | (codec & 0x0F));
    packet[offsetof(PacketHeader, sequence)] = static_cast<uint8_t>(track << 6);
    // Lengths are stored big-endian; the total counts the 60 header bytes plus the claimed
    // payload.
    const uint16_t headerLength = htons(kTavMinHeaderLength);
    const uint32_t totalLength = htonl(total);
    memcpy(&packet[offsetof(PacketHeader, headerLength)], &headerLength, 2);
    memcpy(&packet[offsetof(PacketHeader, totalLength)], &totalLength, 4);
    return packet;
}

std::vector<uint8_t> AudioPacket(int32_t codec, int32_t track, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> packet = AudioPacketClaiming(codec, track, static_cast<uint32_t>(payload.size()), payload.size());
    // The payload follows the 60-byte header, and here the claimed and present lengths match.
    std::copy(payload.begin(), payload.end(), packet.begin() + 60);
    return packet;
}
