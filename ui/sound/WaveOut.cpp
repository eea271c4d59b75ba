/*
 * Holds the process's wave-out service: the installed one when set, otherwise a single SDL service
 * made on first use.
 */
#include "ui/sound/WaveOut.h"

#include <atomic>

#include "ui/sound/WaveOutSdl.h"

namespace {

std::atomic<WaveOut*> installedService{nullptr};

}  // namespace

WaveOut& WaveOutService()
{
    if (WaveOut* service = installedService.load(std::memory_order_acquire)) {
        return *service;
    }
    static SdlWaveOut system;
    return system;
}

void WaveOutSetService(WaveOut* service)
{
    installedService.store(service, std::memory_order_release);
}
