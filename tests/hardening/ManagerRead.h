// The media file manager's three reads as the sweeps make them, named for their reports, and a
// packet read handed on as a view receives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class MediaFileMng;

enum class Reader { Next, Previous, At };

const char* ReaderName(Reader reader);

// One read into `buffer` (kMediaReadCapacity bytes); `position` counts for At only. Its result.
int32_t ReadWith(MediaFileMng& manager, Reader reader, int32_t position, uint8_t* buffer);

// What is wrong with the `length` bytes `what` returned in `buffer`: "" when they are one whole
// packet that fits the buffer.
std::string ReturnedPacketProblem(const char* what, const uint8_t* buffer, int32_t length);

// The packet in an allocation of exactly its length: whatever a view reads past the bytes the
// packet claims is caught, not hidden inside the manager's larger buffer.
std::unique_ptr<uint8_t[]> LentPacket(const uint8_t* buffer, int32_t length);
