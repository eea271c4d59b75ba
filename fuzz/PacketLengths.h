// Packets from outside made to pass the packet reader's test of their lengths, for the fuzzers
// of what only ever sees packets the reader has read: the total length is the packet's size, and
// a header length that would leave no payload is that of a packet without options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Tav/TavPacketUtil.h"

// Packets shorter than this are passed over: a header and a few bytes of payload.
constexpr size_t kFuzzLeastPacket = static_cast<size_t>(kTavHeaderSize) + 4;

// `packet` holds at least kFuzzLeastPacket bytes.
inline void MakeLengthsAgree(std::vector<uint8_t>* packet)
{
    uint8_t* bytes = packet->data();
    const auto total = static_cast<uint32_t>(packet->size());
    const uint32_t headerLength = TavGetHeaderLength(bytes);
    if (headerLength < static_cast<uint32_t>(kTavMinHeaderLength) || headerLength + 4 >= total) {
        const auto fixedLength = static_cast<uint16_t>(kTavMinHeaderLength);
        bytes[offsetof(PacketHeader, headerLength)] = static_cast<uint8_t>(fixedLength >> 8);
        bytes[offsetof(PacketHeader, headerLength) + 1] = static_cast<uint8_t>(fixedLength);
    }
    const size_t at = offsetof(PacketHeader, totalLength);
    bytes[at] = static_cast<uint8_t>(total >> 24);
    bytes[at + 1] = static_cast<uint8_t>(total >> 16);
    bytes[at + 2] = static_cast<uint8_t>(total >> 8);
    bytes[at + 3] = static_cast<uint8_t>(total);
}
