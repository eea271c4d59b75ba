// What kvrtool warns of when a recording it reads is damaged, and where: its footage cut short,
// and the records whose packets cannot be read, each cause on one line on standard error, as
// "kvrtool: warning: PATH: WHAT (WHERE)", while the command goes on with what can be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/RecordingCut.h"

// The records of one cause (a code of RecordingFailure.h) whose packets cannot be read.
struct PacketDamage {
    int32_t code = 0;
    int64_t count = 0;
    int32_t firstRecord = -1;    // in the recording's own index
    int64_t firstOffset = -1;
};

// Counts record `record`, pointing at `offset`, under `code` (kFailureNone counts nothing).
void CountPacketDamage(std::vector<PacketDamage>* damage, int32_t code, int32_t record, int64_t offset);

// Where the footage of a recording cut short ends: "from record 75 at offset 380000; the media
// file ends at byte 377756". Empty when it is whole, or its files cannot be read again.
std::string CutPlace(const std::string& mediaPath, const std::string& indexPath, const RecordingCut& cut);

// "kvrtool: warning: PATH: cut short at 03:04:06.48: 75 records past the end of the media file
// (from record 75 ...)", when it is cut short.
void WarnOfCut(const std::string& mediaPath, const std::string& indexPath, const RecordingCut& cut);

// "kvrtool: warning: PATH: no packet header where the index points (record 12, offset 4096);
// the first of 3 such records", one line for each cause. `mediaBytes`: the media file's size.
void WarnOfPacketDamage(const std::string& mediaPath, const std::string& indexPath, int64_t mediaBytes,
                        const std::vector<PacketDamage>& damage);
