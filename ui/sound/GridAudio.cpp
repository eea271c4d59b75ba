/*
 * Owns the grid's two audio outputs and replaces or removes them when the open and close messages
 * reach a hidden window on the user-interface thread. Creating, deleting and writing an output all
 * hold outputsLock, so a write from the playback thread sees either the old pair or the new one. A
 * codec change reopens both outputs together.
 */
#include "ui/sound/GridAudio.h"

namespace {

// Closes before deleting, then nulls the caller's pointer, so a later write or close finds no
// output.
void CloseAndDelete(AudioOut*& output)
{
    if (output != nullptr) {
        output->Close();
        delete output;
        output = nullptr;
    }
}

}  // namespace

GridAudio::GridAudio(QObject* grid)
    : grid(grid),
      window(new MessageWindow(
          [this](uint32_t code, uintptr_t wParam, intptr_t) -> intptr_t {
              // Only the two grid messages are handled; any other code answers 0.
              if (code == WM_AUDIO_OPEN) {
                  return OnAudioOpen(wParam);
              }
              if (code == WM_AUDIO_CLOSE) {
                  return OnAudioClose();
              }
              return 0;
          },
          grid))
{
}

GridAudio::~GridAudio()
{
    // The outputs go first; the window is deleted through its QPointer, which reads null if the
    // grid already deleted its child, and deleting null does nothing.
    OnAudioClose();
    delete window.data();
}

intptr_t GridAudio::OnAudioOpen(uintptr_t codecId)
{
    std::lock_guard<std::mutex> lock(outputsLock);
    // Either output alone is replaced too, so none is ever left behind.
    CloseAndDelete(primaryAudio);
    CloseAndDelete(secondaryAudio);
    // A wParam above INT32_MAX is passed on as -1, for example 0x80000000.
    const int32_t id = codecId <= INT32_MAX ? static_cast<int32_t>(codecId) : -1;
    primaryAudio = new AudioOut;
    // The object is kept whatever Open returns; WriteTrack skips an output without a window.
    primaryAudio->Open(grid, id, 0);
    secondaryAudio = new AudioOut;
    secondaryAudio->Open(grid, id, 1);
    return 0;
}

intptr_t GridAudio::OnAudioClose()
{
    std::lock_guard<std::mutex> lock(outputsLock);
    CloseAndDelete(primaryAudio);
    CloseAndDelete(secondaryAudio);
    return 0;
}

void GridAudio::SetMuted(int32_t muted)
{
    // Runs on the thread that replaces the outputs, so the pointers are read without the lock; the
    // flags are atomics that WriteTrack reads.
    if (primaryAudio != nullptr && secondaryAudio != nullptr && primaryAudio->HasWindow() &&
        secondaryAudio->HasWindow()) {
        primaryMuted = muted;
        secondaryMuted = muted;
    }
}

void GridAudio::DropQueued()
{
    std::lock_guard<std::mutex> lock(outputsLock);
    // Holding the lock keeps a write from slipping in between the two drops.
    for (AudioOut* output : {primaryAudio, secondaryAudio}) {
        if (output != nullptr) {
            output->DropQueued();
        }
    }
}

bool GridAudio::IsBacklogged()
{
    std::lock_guard<std::mutex> lock(outputsLock);
    // A missing output counts as not backlogged.
    return (primaryAudio != nullptr && primaryAudio->IsBacklogged()) ||
           (secondaryAudio != nullptr && secondaryAudio->IsBacklogged());
}

int32_t GridAudio::WriteTrack(int32_t track, const uint8_t* payload, uint32_t length)
{
    std::lock_guard<std::mutex> lock(outputsLock);
    // Every track other than 0, negative ones included, shares the secondary output.
    AudioOut* target = track == 0 ? primaryAudio : secondaryAudio;
    const int32_t muted = track == 0 ? primaryMuted.load() : secondaryMuted.load();
    // Returns 0, the same value Write gives for a refused buffer.
    if (target == nullptr || !target->HasWindow() || muted) {
        return 0;
    }
    return target->Write(payload, length);
}
