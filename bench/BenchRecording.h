// Generated recordings for the benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Writes `records` small video packets (payload `payloadBytes`), round-robin over `channels`
// channels, 40 ms apart, with one index record each. 0 on success, -1 on failure.
int32_t WriteBenchRecording(const std::string& mediaPath, const std::string& indexPath,
                            int64_t records, int32_t channels, int32_t payloadBytes);

// The same, its first packet `startHundredths` after midnight (recordings of one day in a row).
int32_t WriteBenchRecordingFrom(const std::string& mediaPath, const std::string& indexPath, int64_t records,
                                int32_t channels, int32_t payloadBytes, int64_t startHundredths);

// The same recording with an event record (option 8) on every `eventEvery`th packet of each
// channel; each five event packets of a channel in a row share one event (the same text).
int32_t WriteBenchEventRecording(const std::string& mediaPath, const std::string& indexPath, int64_t records,
                                 int32_t channels, int32_t payloadBytes, int32_t eventEvery);

// Draws picture `frame` of a camera into `bgr` (packed, top row first).
using BenchPicture = std::function<void(uint8_t* bgr, uint32_t width, uint32_t height, uint32_t frame)>;

// `seconds` of `channels` H.264 cameras (unit c / 4, channel c % 4 + 1) at `fps`, each showing
// ten seconds of one stream `draw` makes (a key frame a second) over and over, each picture at its
// own time from 2010-03-05 14:07:09 UTC; key frames under a kind reads backwards stop at, as
// recorders write them. Exits the benchmark when it cannot.
void WriteRepeatedCameras(const std::string& media, uint32_t width, uint32_t height, uint32_t fps, uint32_t seconds,
                          int32_t channels, const BenchPicture& draw);

// Where a benchmark writes its recording: the directory given as its first argument, or one
// under the system's temporary directory; created when missing.
std::string BenchDirectory(int argc, char** argv);

// The process's resident memory now, in kilobytes (-1 when it cannot be read).
long ResidentKilobytes();

// Runs `kvrtool play OPTIONS --json RECORDING` and gives the loop's own time in seconds as the
// tool reports it (its wallMs), or -1 when the run fails or its JSON lacks `mustContain`.
double KvrtoolPlaySeconds(const std::string& kvrtool, const std::string& media, const std::string& options,
                          const std::string& mustContain = std::string());
