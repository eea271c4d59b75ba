// What every read of the media file manager promises, whatever the recording holds: one of its
// codes, or a packet whole in the buffer with a header and options the packet accessors read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "fuzz/FuzzInput.h"
#include "recording/MediaFileMng.h"

inline void CheckManagerRead(int32_t result, const std::vector<uint8_t>& buffer)
{
    if (result <= 0) {
        FUZZ_CHECK(result == kMediaNotStopped || result == kMediaNoMoreData || result == kMediaReadFailed ||
                   result == kMediaIndexFailed);
        return;
    }
    FUZZ_CHECK(static_cast<uint32_t>(result) <= kMediaReadCapacity && buffer.size() == kMediaReadCapacity);
    FUZZ_CHECK(TavGetTotalLength(buffer.data()) == static_cast<uint32_t>(result));
    FUZZ_CHECK(TavGetPayloadLength(buffer.data()) >= 0);
    PacketOptions options{};
    FUZZ_CHECK(TavParseOptions(buffer.data(), &options));
}
