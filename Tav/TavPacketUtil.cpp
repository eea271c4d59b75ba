/*
 * Reads and interprets the packets of a media file. Small helpers copy unaligned big-endian header
 * fields out and byte-swap them, and the public accessors derive kind, codec, sequence and lengths
 * from them, each giving 0, false or null for a null packet. TavParseOptions walks the option area
 * that follows the 60-byte header. The readers fill a caller's buffer in three steps (header,
 * option area, payload) through a TavByteSource, so a file or any other source can feed them.
 * Every diagnostic goes to one module-wide stream chosen by TavSetReportStream.
 */
#include "Tav/TavPacketUtil.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// Shared by every report in the module; null means standard output, so nothing needs setting
// before the first report.
FILE* reportStream = nullptr;

FILE* ReportStream()
{
    return reportStream != nullptr ? reportStream : stdout;
}

// Every report starts with the source file and line it comes from.
#define TAV_REPORT_PREFIX() fprintf(ReportStream(), "[%s(%d)]\t", __FILE__, __LINE__)
// The comma operator keeps prefix and text in one expression, so the macro is usable as a single
// statement after an if without braces.
#define TAV_REPORT(text) (TAV_REPORT_PREFIX(), fprintf(ReportStream(), "%s\n", text))

const uint8_t* Bytes(const void* packet)
{
    return static_cast<const uint8_t*>(packet);
}

uint16_t Word16At(const void* packet, size_t offset)
{
    uint16_t value = 0;
    // The bytes are copied with memcpy rather than read through a cast because the packet may lie
    // at any address; they are then swapped from network order.
    memcpy(&value, Bytes(packet) + offset, sizeof value);
    return ntohs(value);
}

uint32_t Word32At(const void* packet, size_t offset)
{
    uint32_t value = 0;
    memcpy(&value, Bytes(packet) + offset, sizeof value);
    return ntohl(value);
}

}  // namespace

void TavSetReportStream(FILE* stream)
{
    reportStream = stream;
}

bool TavIsJpeg(const void* packet)
{
    // Only the exact type byte 0xFF marks JPEG, although its high nibble also reads as kind 15
    // through TavGetKind.
    return packet != nullptr && Bytes(packet)[offsetof(PacketHeader, type)] == kTavJpegType;
}

int32_t TavGetKind(const void* packet)
{
    // Type byte 0x45, for example, gives kind 4 here and codec 5 in TavGetCodec, which TavIsH264
    // accepts.
    return packet == nullptr ? 0 : Bytes(packet)[offsetof(PacketHeader, type)] >> 4;
}

int32_t TavGetCodec(const void* packet)
{
    return packet == nullptr ? 0 : Bytes(packet)[offsetof(PacketHeader, type)] & 0x0F;
}

int32_t TavGetSequence(const void* packet)
{
    if (packet == nullptr) {
        return 0;
    }
    const uint8_t sequence = Bytes(packet)[offsetof(PacketHeader, sequence)];
    // Kinds 4, 10 and 15 use the whole byte. Audio (kind 9) keeps only the low six bits because
    // the top two hold the track: byte 0xC5 gives sequence 5 and, through TavGetAudioTrack, track
    // 3. Any other kind has no sequence and gives 0.
    switch (TavGetKind(packet)) {
    case 4:
    case 10:
    case 15:
        return sequence;
    case 9:
        return sequence & 0x3F;
    default:
        return 0;
    }
}

int32_t TavGetAudioTrack(const void* packet)
{
    return packet == nullptr ? 0 : Bytes(packet)[offsetof(PacketHeader, sequence)] >> 6;
}

int32_t TavGetHeaderLength(const void* packet)
{
    return packet == nullptr ? 0 : Word16At(packet, offsetof(PacketHeader, headerLength));
}

int32_t TavGetOptionAreaLength(const void* packet)
{
    if (packet == nullptr) {
        return 0;
    }
    // The cast keeps 16 bits: headerLength 64 gives 8 bytes of options, while one below 56 wraps
    // to a large value, so TavReadPacketFrom checks headerLength before using this.
    return static_cast<uint16_t>(TavGetHeaderLength(packet) - kTavMinHeaderLength);
}

uint32_t TavGetTotalLength(const void* packet)
{
    return packet == nullptr ? 0 : Word32At(packet, offsetof(PacketHeader, totalLength));
}

int32_t TavGetPayloadLength(const void* packet)
{
    if (packet == nullptr) {
        return 0;
    }
    // Worked in 64 bits so neither the unsigned total nor the subtraction wraps. A total of 1060
    // with headerLength 56 gives 1060 - 56 - 4 = 1000 payload bytes; a total smaller than
    // headerLength + 4 comes out negative.
    const int64_t length = static_cast<int64_t>(TavGetTotalLength(packet)) - TavGetHeaderLength(packet) - 4;
    // Lengths that lie beyond 32 bits saturate rather than wrap into a plausible value.
    if (length > INT32_MAX) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(length);
}

const uint8_t* TavGetPayload(const void* packet)
{
    // The payload starts after the 4 bytes that precede the headerLength count plus headerLength
    // itself, so at byte 60 for a packet without options.
    return packet == nullptr ? nullptr : Bytes(packet) + 4 + TavGetHeaderLength(packet);
}

uint16_t TavGetOptionMask(const void* packet)
{
    return packet == nullptr ? 0 : Word16At(packet, offsetof(PacketHeader, optionMask));
}

bool TavIsVideo(const void* packet)
{
    const int32_t kind = TavGetKind(packet);
    // Kind 15 includes the JPEG type byte 0xFF.
    return packet != nullptr && (kind == 4 || kind == 15);
}

bool TavIsKeyFrame(const void* packet)
{
    // Kinds without a sequence read as 0, so they count as key frames too.
    return packet != nullptr && (TavIsJpeg(packet) || TavGetSequence(packet) == 0);
}

bool TavIsMpeg4(const void* packet)
{
    return packet != nullptr && TavGetKind(packet) == 4 && TavGetCodec(packet) == 4;
}

bool TavIsH264(const void* packet)
{
    return packet != nullptr && TavGetKind(packet) == 4 && TavGetCodec(packet) == 5;
}

bool TavIsAudio(const void* packet)
{
    return packet != nullptr && TavGetKind(packet) == 9;
}

int32_t TavGetUnit(const void* packet)
{
    return packet == nullptr ? 0 : Word16At(packet, offsetof(PacketHeader, unit));
}

int32_t TavGetChannel(const void* packet)
{
    return packet == nullptr ? 0 : Word16At(packet, offsetof(PacketHeader, channel));
}

int32_t TavGetChannelNumber(const void* packet)
{
    // Unit 2, channel 3 gives 2 * 4 + 3 - 1 = 10. A null packet gives -1, since both parts are 0.
    return TavGetUnit(packet) * 4 + TavGetChannel(packet) - 1;
}

int32_t TavGetOptionLength(uint16_t mask, int32_t kind, const uint8_t* position)
{
    // Kind k is announced by mask bit k - 1 (kind 7 by 0x0040). Kinds outside 1 to 16 have no bit
    // and give 0 before the shift is evaluated.
    if (kind < 1 || kind > 16 || (mask & (1u << (kind - 1))) == 0 || position == nullptr) {
        return 0;
    }
    // An option must begin with its own kind byte. Its second byte is its length, which covers the
    // whole option, kind and length bytes included, since the parser advances by it.
    if (position[0] != kind) {
        TAV_REPORT("option is not match");
        return 0;
    }
    return position[1];
}

bool TavParseOptions(const void* header, PacketOptions* options)
{
    if (header == nullptr || options == nullptr) {
        TAV_REPORT("arg is NULL");
        return false;
    }
    *options = PacketOptions{};

    const uint16_t mask = TavGetOptionMask(header);
    const uint8_t* position = Bytes(header) + kTavHeaderSize;
    // Options live inside the area the header announces; nothing past it is looked at, so a
    // lying length cannot take the parser out of the packet.
    const int32_t headerLength = TavGetHeaderLength(header);
    // With headerLength at or below 56 the area is empty (areaEnd equals the start), so every
    // announced option is reported as lying outside it.
    const uint8_t* areaEnd = headerLength > kTavMinHeaderLength ? Bytes(header) + 4 + headerLength : position;

    // Indexed by kind - 3. Kinds are looked for in ascending order, so options are expected in
    // that order one after another.
    const uint8_t** pointers[] = {&options->option3, &options->option4, &options->option5,
                                  &options->option6, &options->option7, &options->option8};
    for (int32_t kind = 3; kind <= 8; ++kind) {
        if ((mask & (1u << (kind - 1))) == 0) {
            continue;
        }
        // At least the kind and length bytes must lie inside the area before TavGetOptionLength
        // reads them.
        if (areaEnd - position < 2) {
            TAV_REPORT("option is out of the option area");
            continue;
        }
        const int32_t length = TavGetOptionLength(mask, kind, position);
        if (length == 0) {
            // A mismatched or zero-length option is skipped without moving position, so the next
            // kind is looked for at the same place.
            continue;
        }
        if (length > areaEnd - position) {
            TAV_REPORT("option is out of the option area");
            continue;
        }
        *pointers[kind - 3] = position;
        // Only kinds 7 and 8 record their lengths; the others are located by pointer alone.
        if (kind == 7) {
            options->option7Length = length;
        } else if (kind == 8) {
            options->option8Length = length;
        }
        // Example: headerLength 72 gives a 16-byte area starting at byte 60; a kind 3 option of
        // length 6 there moves the search for the next kind to byte 66.
        position += length;
    }
    return true;
}

void TavReportReadFailure(const char* what, int error)
{
    TAV_REPORT_PREFIX();
    fprintf(ReportStream(), "fail to read %s (errno: %d)\n", what, error);
}

int32_t TavReadChunk(FILE* file, void* destination, size_t count, const char* what)
{
    // Reading one-byte items makes got a byte count even on a short read.
    const size_t got = fread(destination, 1, count, file);
    if (got == count) {
        return static_cast<int32_t>(count);
    }
    // A short read that reached end of file, partial or not, counts as a clean end. Only a stream
    // error is reported, with errno as fread left it.
    if (feof(file)) {
        return 0;
    }
    if (ferror(file)) {
        TavReportReadFailure(what, errno);
    }
    return -1;
}

namespace {

// Adapts a FILE to TavByteSource so TavReadHeader and TavReadPacket share the logic of the From
// variants. It neither owns nor closes the file.
class FileByteSource : public TavByteSource {
public:
    explicit FileByteSource(FILE* file) : file(file) {}
    int32_t ReadChunk(void* destination, size_t count, const char* what) override
    {
        return TavReadChunk(file, destination, count, what);
    }

private:
    FILE* file;
};

}  // namespace

int32_t TavReadHeaderFrom(TavByteSource& source, void* buffer, uint32_t capacity)
{
    if (buffer == nullptr) {
        TAV_REPORT("argument is NULL");
        return -1;
    }
    // The header is read whole, so the buffer must hold at least 60 bytes.
    if (capacity < static_cast<uint32_t>(kTavHeaderSize)) {
        TAV_REPORT("buffer is too small");
        return -1;
    }
    return source.ReadChunk(buffer, kTavHeaderSize, "header");
}

int32_t TavReadHeader(FILE* file, void* buffer, uint32_t capacity)
{
    if (file == nullptr || buffer == nullptr) {
        TAV_REPORT("argument is NULL");
        return -1;
    }
    FileByteSource source(file);
    return TavReadHeaderFrom(source, buffer, capacity);
}

int32_t TavReadPacket(FILE* file, void* buffer, uint32_t capacity)
{
    if (file == nullptr || buffer == nullptr) {
        TAV_REPORT("argument is NULL");
        return -1;
    }
    FileByteSource source(file);
    return TavReadPacketFrom(source, buffer, capacity);
}

int32_t TavReadPacketFrom(TavByteSource& source, void* buffer, uint32_t capacity)
{
    const int32_t headerResult = TavReadHeaderFrom(source, buffer, capacity);
    // 0 (clean end) and -1 pass through unchanged.
    if (headerResult <= 0) {
        return headerResult;
    }

    // The header's lengths decide how much is read into the buffer: refuse any packet that
    // they would not describe consistently, or that would not fit.
    const int32_t headerLength = TavGetHeaderLength(buffer);
    const uint32_t totalLength = TavGetTotalLength(buffer);
    // Refuses a headerLength below 56, which would make the option area length wrap, and a total
    // that leaves no room for the header. Once past this check the payload length is at least 0.
    if (headerLength < kTavMinHeaderLength || totalLength < static_cast<uint32_t>(headerLength) + 4) {
        TAV_REPORT("packet length is invalid");
        return -1;
    }
    // Checked before anything past the header is read, so the buffer is never written beyond
    // capacity; the total counts the whole packet, the 60 header bytes included.
    if (totalLength > capacity) {
        TAV_REPORT("packet is larger than the buffer");
        return -1;
    }

    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    int32_t length = kTavHeaderSize;
    const int32_t optionAreaLength = TavGetOptionAreaLength(buffer);
    if (optionAreaLength != 0) {
        // The option area follows the header directly at byte 60. A short read here ends the
        // packet with -1, even at end of file.
        if (source.ReadChunk(bytes + length, static_cast<size_t>(optionAreaLength), "optional user length") <= 0) {
            return -1;
        }
        length += optionAreaLength;
    }

    const int32_t payloadLength = TavGetPayloadLength(buffer);
    // A packet with no payload bytes is refused as well.
    if (payloadLength <= 0) {   // never below 0 after the checks above
        return -1;
    }
    if (source.ReadChunk(bytes + length, static_cast<size_t>(payloadLength), "payload") <= 0) {
        return -1;
    }
    // Equal to totalLength: for headerLength 64 and total 1060, 60 + 8 + 992 = 1060.
    return length + payloadLength;
}
