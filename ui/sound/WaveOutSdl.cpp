/*
 * Implements the wave-out service on SDL audio. Open starts SDL's audio, opens a 16-bit device
 * whose callback draws bytes from that device's queue of caller headers, and unpauses it. Write
 * marks a prepared header in-queue and appends it; the callback expands mu-law, applies the
 * process-wide volume and, when a buffer is used up, marks it done and posts MM_WOM_DONE. Reset
 * hands every queued header back at once, and Close succeeds only on an empty queue. Each
 * successful StartAudio is matched by StopAudio: in CountDevices, on Open's failures and in Close.
 */
#include "ui/sound/WaveOutSdl.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <deque>

#include "audio/MuLaw.h"

namespace {

// Frames per device callback: 16 ms at 8000 Hz, which bounds how late a done message leaves.
constexpr Uint16 kCallbackFrames = 128;

// Device 0's volume, left word low and right word high; full scale plays samples unchanged.
std::atomic<uint32_t> processVolume{0xFFFFFFFFu};

// SDL devices opened and not yet closed, by every instance.
std::atomic<int32_t> openDevices{0};

// A steady clock, so done times do not move with wall-clock changes.
int64_t SteadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool IsSupportedFormat(const WaveFormat& f)
{
    const bool pcm16 = f.formatTag == kWaveFormatPcm && f.bitsPerSample == 16;
    const bool muLaw = f.formatTag == kWaveFormatMuLaw && f.bitsPerSample == 8;
    // blockAlign must be channels times bytes per sample: 2 for 16-bit mono, 4 for 16-bit stereo,
    // 2 for mu-law stereo; averageBytesPerSecond and extraSize are not checked.
    return (pcm16 || muLaw) && (f.channels == 1 || f.channels == 2) && f.samplesPerSecond >= 1000 &&
           f.samplesPerSecond <= 192000 && f.blockAlign == f.channels * f.bitsPerSample / 8;
}

int16_t ApplyGain(int32_t sample, uint32_t word)
{
    // Scales by word/65535 in 64 bits: 0xFFFF returns the sample unchanged, and sample 1000 with
    // word 0x8000 gives 32768000/65535 = 500, truncated toward zero.
    return static_cast<int16_t>(static_cast<int64_t>(sample) * word / 0xFFFF);
}

// Starts SDL's audio, or says there is none. Each success is paired with StopAudio.
bool StartAudio()
{
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void StopAudio()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

class WaveOutDevice {
public:
    WaveOutDevice(const WaveFormat& format, const WindowHandle& callback) : format(format), callback(callback) {}

    static void SDLCALL Fill(void* self, Uint8* stream, int length)
    {
        // SDL passes a byte count; at 2 bytes per 16-bit sample, 512 bytes become 256 samples.
        static_cast<WaveOutDevice*>(self)->FillStream(reinterpret_cast<int16_t*>(stream), length / 2);
    }

    void Queue(WaveHeader* header)
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(header);
    }

    bool IsEmpty()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return queue.empty();
    }

    void ReturnAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        while (!queue.empty()) {
            // Finish pops the front each time, so the loop ends, and every header gets its done
            // message in queue order.
            Finish();
        }
    }

    void Post(uint32_t code, WaveHeader* header)
    {
        // wParam carries the device handle and lParam the header, or null for the open and close
        // messages.
        PostWindowMessage(callback, code, reinterpret_cast<uintptr_t>(this), reinterpret_cast<intptr_t>(header));
    }

    // Zero until Open gets a device from SDL; Open treats zero as failure.
    SDL_AudioDeviceID id = 0;

private:
    // Runs on SDL's thread: fills `count` samples from the queued buffers, silence after them.
    void FillStream(int16_t* out, int32_t count)
    {
        // Read once per callback, so a volume change is heard from the next callback on.
        const uint32_t volume = processVolume.load(std::memory_order_relaxed);
        // gains is indexed by filled % channels: mono uses the low word for every sample, stereo
        // uses the low word for even (left) samples and the high word for odd (right) ones.
        const uint32_t gains[2] = {volume & 0xFFFF, format.channels == 2 ? volume >> 16 : volume & 0xFFFF};
        const bool muLaw = format.formatTag == kWaveFormatMuLaw;
        const uint32_t sampleBytes = muLaw ? 1 : 2;
        std::lock_guard<std::mutex> lock(mutex);
        int32_t filled = 0;
        while (filled < count && !queue.empty()) {
            WaveHeader* header = queue.front();
            // Reads whole samples only: a trailing odd byte of a 16-bit buffer is never played.
            while (filled < count && offset + sampleBytes <= header->bufferLength) {
                int32_t sample;
                if (muLaw) {
                    sample = MuLawExpand(header->data[offset]);
                } else {
                    int16_t value;
                    memcpy(&value, header->data + offset, sizeof value);
                    sample = value;
                }
                out[filled] = ApplyGain(sample, gains[filled % format.channels]);
                ++filled;
                offset += sampleBytes;
            }
            // Retires the buffer once less than one sample remains, including when the output
            // fills exactly at the buffer's end, so its done message leaves in this callback
            // rather than the next.
            if (offset + sampleBytes > header->bufferLength) {
                Finish();
            }
        }
        // Any shortfall is silence, so an empty queue keeps the device playing zeros.
        memset(out + filled, 0, sizeof(int16_t) * static_cast<size_t>(count - filled));
    }

    // Hands the front buffer back to its owner. Caller holds the lock.
    void Finish()
    {
        WaveHeader* header = queue.front();
        queue.pop_front();
        // The next buffer starts from its first byte.
        offset = 0;
        header->doneAtUs.store(SteadyMicroseconds(), std::memory_order_relaxed);
        // In-queue is cleared and done set before posting, so the owner may unprepare or reuse the
        // header as soon as the message arrives.
        header->flags.store((header->flags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone);
        Post(MM_WOM_DONE, header);
    }

    const WaveFormat format;
    const WindowHandle callback;
    std::mutex mutex;                  // guards the queue against SDL's thread
    std::deque<WaveHeader*> queue;
    uint32_t offset = 0;               // bytes of the front buffer already played
};

int32_t SdlWaveOutOpenDevices()
{
    return openDevices.load();
}

int32_t SdlWaveOut::CountDevices()
{
    if (!StartAudio()) {
        return 0;
    }
    // -1: the driver cannot list its devices, but its default one plays.
    const int count = SDL_GetNumAudioDevices(0);
    StopAudio();
    return count < 0 ? 1 : count;
}

int32_t SdlWaveOut::GetNumDevs()
{
    std::lock_guard<std::mutex> lock(mutex);
    return CountDevices();
}

bool SdlWaveOut::IsOpenHandle(WaveOutHandle handle)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Handles are looked up in the set of open devices before any is dereferenced, so a closed or
    // unknown pointer is refused.
    return handle != nullptr && devices.count(handle) != 0;
}

int32_t SdlWaveOut::Open(WaveOutHandle* handle, const WaveFormat& format, const WindowHandle& callback)
{
    if (handle == nullptr) {
        return kWaveOutInvalidParameter;
    }
    *handle = nullptr;
    if (!IsSupportedFormat(format)) {
        return kWaveOutBadFormat;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (!StartAudio()) {
        return kWaveOutNoDriver;
    }
    auto* device = new (std::nothrow) WaveOutDevice(format, callback);
    if (device == nullptr) {
        StopAudio();
        return kWaveOutNoMemory;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.samplesPerSecond);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kCallbackFrames;
    wanted.callback = &WaveOutDevice::Fill;
    wanted.userdata = device;
    SDL_AudioSpec obtained{};
    // With no allowed changes SDL converts to the asked rate, format and channels, so FillStream
    // can count on 16-bit samples in the format's channel count.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->id == 0) {
        delete device;
        StopAudio();
        return kWaveOutNoDriver;
    }
    devices.insert(device);
    openDevices.fetch_add(1);
    *handle = device;
    // The open message goes out before unpausing; the device then plays silence until a header is
    // written.
    device->Post(MM_WOM_OPEN, nullptr);
    SDL_PauseAudioDevice(device->id, 0);
    return kWaveOutOk;
}

int32_t SdlWaveOut::CheckHeader(WaveOutHandle handle, const WaveHeader* header)
{
    if (!IsOpenHandle(handle)) {
        return kWaveOutInvalidHandle;
    }
    if (header == nullptr || header->data == nullptr || header->bufferLength == 0) {
        return kWaveOutInvalidParameter;
    }
    // A header the device still holds is refused alike by Prepare, Write and Unprepare.
    return (header->flags.load() & kWaveHeaderInQueue) ? kWaveOutStillPlaying : kWaveOutOk;
}

int32_t SdlWaveOut::Prepare(WaveOutHandle handle, WaveHeader* header)
{
    const int32_t result = CheckHeader(handle, header);
    if (result == kWaveOutOk) {
        // Overwrites all flags with prepared alone, clearing a done left from an earlier round.
        header->flags.store(kWaveHeaderPrepared);
    }
    return result;
}

int32_t SdlWaveOut::Write(WaveOutHandle handle, WaveHeader* header)
{
    const int32_t result = CheckHeader(handle, header);
    if (result != kWaveOutOk) {
        return result;
    }
    const uint32_t flags = header->flags.load();
    if (!(flags & kWaveHeaderPrepared)) {
        return kWaveOutUnprepared;
    }
    // Flags are set before the header becomes visible to the callback, so Finish always finds it
    // in queue.
    header->flags.store((flags & ~kWaveHeaderDone) | kWaveHeaderInQueue);
    handle->Queue(header);
    return kWaveOutOk;
}

int32_t SdlWaveOut::Unprepare(WaveOutHandle handle, WaveHeader* header)
{
    const int32_t result = CheckHeader(handle, header);
    if (result == kWaveOutOk) {
        header->flags.store(header->flags.load() & ~kWaveHeaderPrepared);
    }
    return result;
}

int32_t SdlWaveOut::Pause(WaveOutHandle handle)
{
    if (!IsOpenHandle(handle)) {
        return kWaveOutInvalidHandle;
    }
    SDL_PauseAudioDevice(handle->id, 1);
    return kWaveOutOk;
}

int32_t SdlWaveOut::Reset(WaveOutHandle handle)
{
    if (!IsOpenHandle(handle)) {
        return kWaveOutInvalidHandle;
    }
    // The device stays open and unpaused, so it plays silence until the next Write.
    handle->ReturnAll();
    return kWaveOutOk;
}

int32_t SdlWaveOut::Close(WaveOutHandle handle)
{
    if (!IsOpenHandle(handle)) {
        return kWaveOutInvalidHandle;
    }
    // Buffers still queued belong to the device, so Close waits for a Reset or the callback to
    // return them.
    if (!handle->IsEmpty()) {
        return kWaveOutStillPlaying;
    }
    std::lock_guard<std::mutex> lock(mutex);
    devices.erase(handle);
    // Waits for SDL's thread, so no callback runs once the device is gone.
    SDL_CloseAudioDevice(handle->id);
    openDevices.fetch_sub(1);
    // Posted before the delete; the handle travels only as a value in wParam.
    handle->Post(MM_WOM_CLOSE, nullptr);
    delete handle;
    // Balances the StartAudio of this device's Open.
    StopAudio();
    return kWaveOutOk;
}

int32_t SdlWaveOut::CheckVolumeDevice(uint32_t deviceId)
{
    // Volume calls start SDL's audio to count devices, so they fail with kWaveOutNoDriver when
    // there is no device, although the volume itself belongs to the process.
    const int32_t count = GetNumDevs();
    if (count <= 0) {
        return kWaveOutNoDriver;
    }
    // Any id below the count is accepted, and every one of them reads and writes the same
    // processVolume.
    return deviceId < static_cast<uint32_t>(count) ? kWaveOutOk : kWaveOutBadDeviceId;
}

int32_t SdlWaveOut::GetVolume(uint32_t deviceId, uint32_t* volume)
{
    const int32_t result = volume != nullptr ? CheckVolumeDevice(deviceId) : kWaveOutInvalidParameter;
    if (result == kWaveOutOk) {
        *volume = processVolume.load();
    }
    return result;
}

int32_t SdlWaveOut::SetVolume(uint32_t deviceId, uint32_t volume)
{
    const int32_t result = CheckVolumeDevice(deviceId);
    if (result == kWaveOutOk) {
        // Stored as given; FillStream separates the words per channel.
        processVolume.store(volume);
    }
    return result;
}
