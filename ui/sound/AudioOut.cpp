/*
 * Plays decoded audio through the wave-out device. Open creates a message window for the device's
 * notices, picks a codec and format, allocates a ring of device buffers and opens the device.
 * Write decodes each payload into the next ring slot, counts it in pendingCount and queues it.
 * OnWomDone runs on the window's thread when the device hands a buffer back; it unprepares that
 * buffer and so frees its slot. Close resets and closes the device; when the device keeps its
 * buffers, they are parked rather than freed.
 */
#include "ui/sound/AudioOut.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "audio/AudioCodecId.h"
#include "audio/AudioDeviceFormat.h"
#include "audio/CodecFactory.h"
#include "audio/GainTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"

namespace {

// A device that will not close is retried 100 times, half a second apart, so Close may block for
// about fifty seconds.
constexpr int32_t kCloseAttempts = 100;
constexpr uint32_t kCloseRetryMs = 500;
// Buffers a device would not give back stay here, reachable and untouched, for the process's life.
std::vector<void*>& ParkedBuffers()
{
    // Allocated and never deleted, so parked pointers stay reachable even while statics are being
    // destroyed.
    static auto* parked = new std::vector<void*>;
    return *parked;
}

}  // namespace

AudioOut::AudioOut() : gainIndex(kDefaultGainIndex)
{
    BuildGainTable(gainTable);
}

AudioOut::~AudioOut()
{
    Close();
    codec.reset();
}

int32_t AudioOut::Open(QObject* parent, int32_t id, int32_t outputNumber)
{
    // Having no output device is reported before anything else, even when already open.
    if (WaveOutService().GetNumDevs() <= 0) {
        return kAudioNoDevice;
    }
    if (isOpen) {
        return kAudioAlreadyOpen;
    }
    if (parent == nullptr) {
        return kAudioSetupFailed;
    }
    // The window outlives a failed Open and is reused; ReleaseBuffers deletes it.
    if (!window) {
        window = new MessageWindow(
            [this](uint32_t code, uintptr_t wParam, intptr_t lParam) -> intptr_t {
                // Runs on the parent's thread: done notices free a ring slot, while open and close
                // notices are answered with 0.
                if (code == MM_WOM_DONE) {
                    return OnWomDone(wParam, lParam);
                }
                if (code == MM_WOM_OPEN || code == MM_WOM_CLOSE) {
                    return OnWomOpenClose(wParam, lParam);
                }
                return 0;
            },
            parent);
    }
    if (SelectCodec(id, outputNumber) <= 0) {
        return kAudioSetupFailed;
    }
    if (AllocateBuffers() <= 0) {
        isOpen = 0;
        return kAudioSetupFailed;
    }
    // The device's notices go to the window's handle, so they arrive on its thread as MM_WOM_*
    // messages.
    if (WaveOutService().Open(&hWaveOut, waveFormat, window->Handle()) != kWaveOutOk) {
        hWaveOut = nullptr;
        isOpen = 0;
        return kAudioSetupFailed;
    }
    // A freshly opened device holds no buffers, so the ring starts empty at slot 0.
    writeIndex = 0;
    pendingCount = 0;
    isOpen = 1;
    return kAudioOpened;
}

int32_t AudioOut::SelectCodec(int32_t id, int32_t outputNumber)
{
    // The device may hold buffers of the current size.
    if (isOpen) {
        return -1;
    }
    AudioDeviceFormat format;
    codec = CreateCodec(id);
    if (!codec || !AudioDeviceFormatFor(id, &format)) {
        codec.reset();
        return -1;
    }
    codecId = id;
    // The device buffer size depends on both the codec and the output number; AllocateBuffers and
    // Write read it later.
    bufferSize = AudioBufferSizeFor(id, outputNumber);
    waveFormat = WaveFormat{};
    waveFormat.formatTag = static_cast<uint16_t>(format.formatTag);
    waveFormat.channels = static_cast<uint16_t>(format.channels);
    waveFormat.bitsPerSample = static_cast<uint16_t>(format.bitsPerSample);
    waveFormat.extraSize = 0;
    // 16-bit stereo at 8000 Hz gives blockAlign 4 and 32000 bytes a second.
    waveFormat.blockAlign = static_cast<uint16_t>(format.bitsPerSample / 8 * format.channels);
    waveFormat.samplesPerSecond = static_cast<uint32_t>(format.samplesPerSecond);
    waveFormat.averageBytesPerSecond = waveFormat.blockAlign * waveFormat.samplesPerSecond;
    hWaveOut = nullptr;
    // The codec is bound here to the gain table, the current gain index and the pending count,
    // before any Write.
    codec->BindOutput(gainTable, gainIndex, pendingCount);
    return 1;
}

int32_t AudioOut::AllocateBuffers()
{
    if (isOpen || bufferSize <= 0) {
        return 0;
    }
    FreeBuffers();
    const size_t size = static_cast<size_t>(bufferSize);
    // Sized as the larger of the device buffer and kAudioDecodeCapacity and zero-filled; Write
    // copies only bufferSize bytes of it to the device.
    decodeBuffer = new (std::nothrow) uint8_t[std::max<size_t>(size, kAudioDecodeCapacity)]();
    bool complete = decodeBuffer != nullptr;
    // Stops at the first allocation that fails.
    for (WaveHeader*& header : headers) {
        if (!complete) {
            break;
        }
        header = new (std::nothrow) WaveHeader;
        if (header != nullptr) {
            header->bufferLength = static_cast<uint32_t>(bufferSize);
            header->data = new (std::nothrow) uint8_t[size]();
        }
        complete = header != nullptr && header->data != nullptr;
    }
    // Marked allocated even when incomplete, so the FreeBuffers below releases whatever part was
    // made.
    buffersAllocated = 1;
    if (!complete) {
        FreeBuffers();
        return 0;
    }
    return 1;
}

int32_t AudioOut::Write(const uint8_t* payload, uint32_t length)
{
    if (!isOpen) {
        return kAudioNotOpen;
    }
    if (length > kAudioMaxPayload) {
        DebugOutputString("Quillomatic : AudioData size is over maxsize\n");
        return kAudioDropped;
    }
    // The buffer at writeIndex is still the device's until its done message is handled.
    if (pendingCount.load() >= kAudioRingSize) {
        return kAudioDropped;
    }
    // Mu-law is copied as it is, and a longer payload would not fit the device buffer.
    if (codecId == kAudioCodecG711 && length > static_cast<uint32_t>(bufferSize)) {
        DebugOutputString("AudioOut : mu-law payload longer than the device buffer, not played\n");
        return kAudioDropped;
    }
    // A null payload, or a decode that yields nothing, is dropped without touching the ring.
    if (payload == nullptr || codec->Decode(payload, static_cast<int32_t>(length), decodeBuffer) <= 0) {
        return kAudioDropped;
    }
    WaveHeader* header = headers[writeIndex];
    memcpy(header->data, decodeBuffer, static_cast<size_t>(bufferSize));
    // Reset on every write, so each queued buffer is bufferSize bytes long.
    header->bufferLength = static_cast<uint32_t>(bufferSize);
    // Counted before the device has it, so its done message can never come first.
    pendingCount.fetch_add(1);
    WaveOut& device = WaveOutService();
    // On failure the count is undone and writeIndex is kept, so the same slot is tried next time;
    // 0 tells a device failure apart from kAudioDropped.
    if (device.Prepare(hWaveOut, header) != kWaveOutOk || device.Write(hWaveOut, header) != kWaveOutOk) {
        pendingCount.fetch_sub(1);
        return 0;
    }
    // With a ring of n slots, slot n-1 is followed by slot 0; pendingCount, not writeIndex, tells
    // whether the slot is free.
    writeIndex = (writeIndex + 1) % kAudioRingSize;
    return 1;
}

int32_t AudioOut::DropQueued()
{
    if (!isOpen) {
        return 0;
    }
    // The reset hands the buffers back in order; their done messages free the ring's slots.
    return WaveOutService().Reset(hWaveOut) == kWaveOutOk ? 1 : 0;
}

intptr_t AudioOut::OnWomOpenClose(uintptr_t, intptr_t)
{
    return 0;
}

intptr_t AudioOut::OnWomDone(uintptr_t, intptr_t lParam)
{
    auto* header = reinterpret_cast<WaveHeader*>(lParam);
    // A message from a device this output no longer has changes nothing.
    if (!isOpen || !OwnsHeader(header)) {
        return 0;
    }
    // The header is unprepared before its slot is counted free, so Write never reuses a header the
    // device still has prepared.
    WaveOutService().Unprepare(hWaveOut, header);
    pendingCount.fetch_sub(1);
    return 0;
}

bool AudioOut::OwnsHeader(const WaveHeader* header) const
{
    // Matched by address against the headers of the current ring only.
    return header != nullptr && std::find(std::begin(headers), std::end(headers), header) != std::end(headers);
}

bool AudioOut::CloseDevice()
{
    WaveOut& device = WaveOutService();
    // A device that will not pause is still stopped by the reset.
    device.Pause(hWaveOut);
    const bool reset = device.Reset(hWaveOut) == kWaveOutOk;
    // Every header is unprepared, whether or not the device still had it.
    for (WaveHeader* header : headers) {
        if (header != nullptr) {
            device.Unprepare(hWaveOut, header);
        }
    }
    bool closed = false;
    // Each failed close waits kCloseRetryMs before the next attempt.
    for (int32_t attempt = 0; attempt < kCloseAttempts && !closed; ++attempt) {
        closed = device.Close(hWaveOut) == kWaveOutOk;
        if (!closed) {
            ClockSleepMs(kCloseRetryMs);
        }
    }
    // The handle is dropped either way; no later call reaches this device.
    hWaveOut = nullptr;
    if (closed) {
        return true;
    }
    // After a failed close, the buffers count as given back only if the reset succeeded and no
    // header still carries the in-queue flag.
    const bool held = std::any_of(std::begin(headers), std::end(headers), [](const WaveHeader* header) {
        return header != nullptr && (header->flags.load() & kWaveHeaderInQueue) != 0;
    });
    return reset && !held;
}

void AudioOut::AbandonBuffers()
{
    DebugOutputString("AudioOut : the sound device kept its buffers; they are left to it\n");
    for (WaveHeader*& header : headers) {
        if (header != nullptr) {
            // The header is parked along with its data, and its slot is nulled so FreeBuffers
            // skips it.
            ParkedBuffers().push_back(header->data);
            ParkedBuffers().push_back(header);
            header = nullptr;
        }
    }
}

void AudioOut::Close()
{
    if (isOpen) {
        // Buffers the device keeps are parked before ReleaseBuffers runs, so only buffers it no
        // longer holds are deleted.
        if (!CloseDevice()) {
            AbandonBuffers();
        }
    }
    // Runs even when not open, releasing the buffers and window left behind by a failed Open.
    ReleaseBuffers();
}

void AudioOut::FreeBuffers()
{
    // The flag keeps this from deleting buffers that were never allocated.
    if (buffersAllocated) {
        delete[] decodeBuffer;
        decodeBuffer = nullptr;
        for (WaveHeader*& header : headers) {
            if (header != nullptr) {
                delete[] header->data;
                delete header;
                header = nullptr;
            }
        }
    }
    buffersAllocated = 0;
}

void AudioOut::ReleaseBuffers()
{
    FreeBuffers();
    // Done messages still queued for the window go with it.
    delete window.data();
    writeIndex = 0;
    // Clears the ring counters so a later Open starts from an empty ring.
    pendingCount = 0;
    isOpen = 0;
    buffersAllocated = 0;
}

bool AudioOut::IsBacklogged() const
{
    // With no codec yet, the output never counts as backlogged.
    return codec ? codec->IsBacklogged() : false;
}

int32_t AudioOut::GetVolume()
{
    // Not checked: a failed read leaves the last value, of which only the high half remains.
    WaveOutService().GetVolume(0, &volume);
    // Keeps the high 16 bits: a read of 0x12345678 gives 0x1234.
    volume >>= 16;
    return static_cast<int32_t>(volume);
}

int32_t AudioOut::SetVolume(uint32_t value)
{
    // Clamped to 16 bits and written to both halves: 0x1234 is sent as 0x12341234.
    const uint32_t v = std::min<uint32_t>(value, 0xFFFF);
    if (WaveOutService().SetVolume(0, v | (v << 16)) != kWaveOutOk) {
        return 0;
    }
    volume = v;
    return 1;
}
