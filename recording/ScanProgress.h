// Shared with a thread that reads a whole recording for a summary of it (the timeline's footage,
// the event index): how far it has come, and a request to stop.
#pragma once

#include <atomic>
#include <cstdint>

// What a scan returns when it gave up on the cancel flag.
constexpr int32_t kScanCancelled = -104;

struct ScanProgress {
    std::atomic<int32_t> done{0};    // records read
    std::atomic<int32_t> total{0};   // records in the index
    std::atomic<bool> cancel{false};
};
