/*
 * Helpers the sweeps share: dispatching a Reader to the manager's matching read, checking that a
 * returned length is one whole packet within the buffer, and copying a packet into an allocation
 * of exactly its size.
 */
#include "tests/hardening/ManagerRead.h"

#include <cstring>

#include "Tav/TavPacketUtil.h"
#include "recording/MediaFileMng.h"

const char* ReaderName(Reader reader)
{
    return reader == Reader::Next ? "ReadNext" : reader == Reader::Previous ? "ReadPrevious" : "ReadAt";
}

int32_t ReadWith(MediaFileMng& manager, Reader reader, int32_t position, uint8_t* buffer)
{
    switch (reader) {
    case Reader::Next:
        return manager.ReadNext(buffer);
    case Reader::Previous:
        return manager.ReadPrevious(buffer);
    case Reader::At:
        break;
    }
    // Reader::At leaves the switch and reads at `position`.
    return manager.ReadAt(position, buffer);
}

std::string ReturnedPacketProblem(const char* what, const uint8_t* buffer, int32_t length)
{
    // A negative length becomes a huge unsigned value and fails the capacity test. Otherwise the
    // packet's own total length must equal the bytes returned.
    if (static_cast<uint32_t>(length) <= kMediaReadCapacity && TavGetTotalLength(buffer) == static_cast<uint32_t>(length)) {
        return std::string();
    }
    return std::string(what) + " returned " + std::to_string(length) + " bytes of a packet of " +
           std::to_string(TavGetTotalLength(buffer));
}

std::unique_ptr<uint8_t[]> LentPacket(const uint8_t* buffer, int32_t length)
{
    std::unique_ptr<uint8_t[]> packet(new uint8_t[static_cast<size_t>(length)]);
    memcpy(packet.get(), buffer, static_cast<size_t>(length));
    return packet;
}
