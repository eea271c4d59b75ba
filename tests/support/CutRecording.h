// Recordings cut short as a recorder that lost power leaves them: the index complete, the media
// file ending inside the packet of a given record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "recording/IndexRecord.h"
#include "tests/support/FileBytes.h"

// Cuts the media file 30 bytes into the packet of index record `record`; false when that record
// is not in the index or the file cannot be written.
inline bool CutMediaAtRecord(const std::string& mediaPath, const std::string& indexPath, int32_t record)
{
    const std::vector<uint8_t> index = ReadFileBytes(indexPath);
    const auto at = static_cast<size_t>(record) * kIndexRecordSize;
    if (record < 0 || at + kIndexRecordSize > index.size()) {
        return false;
    }
    IndexRecord entry{};
    memcpy(&entry, index.data() + at, kIndexRecordSize);
    std::vector<uint8_t> media = ReadFileBytes(mediaPath);
    const size_t cut = static_cast<size_t>(IndexRecordOffset(entry)) + 30;
    if (cut > media.size()) {
        return false;
    }
    media.resize(cut);
    return WriteFileBytes(mediaPath, media);
}
