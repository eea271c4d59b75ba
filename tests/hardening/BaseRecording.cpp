/*
 * Builds the test recording by running kvrtool synth into a temporary directory, reading back the
 * media and index files it writes, and walking the media packet by packet against the index to
 * fill the packet table that damage code aims at. SynthesizedRecording makes one build per call.
 * SharedBaseRecording keeps a single build for the whole process and hands every caller the same
 * pointer and the same failure text.
 */
#include "tests/hardening/BaseRecording.h"

#include <cstring>
#include <memory>

#include "Tav/TavPacketUtil.h"
#include "recording/IndexRecord.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KvrtoolRun.h"
#include "tests/support/TempDir.h"

namespace {

// Small pictures and few seconds keep a copy's full read and decode in milliseconds; the key
// interval of 4 gives every stream channel several groups of pictures.
constexpr char kSynthOptions[] =
    " --channel 0:1:jpeg --channel 0:2:mpeg4 --channel 0:3:h264 --channel 1:1:h264"
    " --audio 0:1:g711 --audio 0:2:g723:1 --audio 0:3:ima:2 --audio 1:2:g711:3"
    " --size 64x48 --fps 5 --gop 4 --seconds 3 --events";

// Walks the media file packet by packet and checks that the index names each one in order.
bool Describe(BaseRecording* base, std::string* error)
{
    // The index must hold a whole number of records and at least one, so a described base always
    // has a packet to pick.
    const size_t records = base->index.size() / kIndexRecordSize;
    if (base->index.size() % kIndexRecordSize != 0 || records == 0) {
        *error = "the index is not whole records";
        return false;
    }
    // Running offset of the next packet. Each record must name it, so for three packets of 100, 80
    // and 120 bytes the records must read 0, 100 and 180.
    uint32_t offset = 0;
    for (size_t r = 0; r < records; ++r) {
        IndexRecord record{};
        memcpy(&record, base->index.data() + r * kIndexRecordSize, kIndexRecordSize);
        const uint8_t* header = base->media.data() + offset;
        // The record must name the running offset, and both the fixed header and the whole packet
        // the header claims must lie inside the media. Short-circuiting means the header is read
        // only after the first size test passes.
        if (IndexRecordOffset(record) != offset || offset + kTavHeaderSize > base->media.size() ||
            offset + TavGetTotalLength(header) > base->media.size()) {
            *error = "record " + std::to_string(r) + " does not name the next packet";
            return false;
        }
        BasePacket packet;
        packet.offset = offset;
        packet.totalLength = TavGetTotalLength(header);
        packet.headerLength = static_cast<uint32_t>(TavGetHeaderLength(header));
        packet.type = header[0];
        packet.payloadOffset = offset + 4 + packet.headerLength;
        PacketOptions options{};
        if (TavParseOptions(header, &options) && options.option8 != nullptr) {
            // Kept as a file offset rather than a pointer, so damage code can address the same
            // byte in a copy of the media.
            packet.option8 = static_cast<int32_t>(options.option8 - base->media.data());
            packet.option8Length = options.option8Length;
        }
        base->packets.push_back(packet);
        offset += packet.totalLength;
    }
    // No trailing bytes are allowed: in the example above the media must end at byte 300.
    if (offset != base->media.size()) {
        *error = "the media file goes on past the last indexed packet";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<BaseRecording> SynthesizedRecording(const std::string& start, std::string* error)
{
    TempDir dir;
    const std::string media = dir.File("base.kvr");
    // Only a non-empty start adds --start; the empty string leaves the choice to the tool.
    const std::string startOption = start.empty() ? "" : " --start " + Quoted(start);
    const ToolRun synth = Kvrtool("synth " + Quoted(media) + kSynthOptions + startOption);
    if (synth.status != 0) {
        *error = "kvrtool synth failed: " + synth.err;
        return nullptr;
    }
    auto base = std::make_unique<BaseRecording>();
    base->media = ReadFileBytes(media);
    // The command line names only the media file; the index is read from base.idx in the same
    // directory.
    base->index = ReadFileBytes(dir.File("base.idx"));
    if (!Describe(base.get(), error)) {
        return nullptr;
    }
    return base;
}

bool BaseRecording::IsVideo(const BasePacket& packet) const
{
    return TavIsVideo(media.data() + packet.offset);
}

bool BaseRecording::IsAudio(const BasePacket& packet) const
{
    return TavIsAudio(media.data() + packet.offset);
}

const BaseRecording* SharedBaseRecording(std::string* error)
{
    static std::string failure;
    // Function-local statics: the first call builds the recording and stores any failure, and
    // every later call returns the same pointer and copies the same failure text into `error`.
    static const std::unique_ptr<BaseRecording> base = SynthesizedRecording("", &failure);
    *error = failure;
    return base.get();
}
