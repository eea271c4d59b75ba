/*
 * Gathers what info reports about a recording or a set. SummarizeRecording takes the sizes and
 * channel table from an already opened MediaFileMng. It then rescans the index and each packet
 * header through its own RecordScan, tallying index kinds, per-channel record counts, codecs,
 * first and last dates, and packet damage. SummarizeSet counts damage across a set's parts and
 * maps set positions back to each part's own record numbers. Both functions reset the summary
 * before filling it.
 */
#include "tools/RecordingSummary.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

#include "Tav/TavPacketUtil.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordScan.h"
#include "recording/RecordingCheck.h"
#include "recording/RecordingSet.h"

namespace {

std::string DateOf(const uint8_t* header)
{
    // The year is two bytes, high byte first; bytes 0x01, 0x02 give 258. The other fields are
    // single bytes.
    const unsigned year = (header[offsetof(PacketHeader, year)] << 8) | header[offsetof(PacketHeader, year) + 1];
    char text[48];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%02u", year, header[offsetof(PacketHeader, month)],
             header[offsetof(PacketHeader, day)], header[offsetof(PacketHeader, hour)],
             header[offsetof(PacketHeader, minute)], header[offsetof(PacketHeader, second)],
             header[offsetof(PacketHeader, hundredths)]);
    return text;
}

// Why the packet of a record cannot be read, from its header as the scan found it.
int32_t ProblemOf(const uint8_t* header, int64_t offset, int64_t mediaBytes)
{
    // A null header means no header could be read, so the length passed is 0 and PacketProblem
    // judges from the offset and the media size alone.
    return PacketProblem(offset, mediaBytes, header, header != nullptr ? kTavHeaderSize : 0);
}

}  // namespace

std::string DescribePacketType(uint8_t type)
{
    if (type == kTavJpegType) {
        return "JPEG";
    }
    // The high nibble selects video (4) or audio (9), and the low nibble the codec. For example,
    // 0x45 gives "H.264", 0x92 gives "G.711", and 0x47 gives "video codec 7".
    const int kind = type >> 4;
    const int codec = type & 0x0F;
    if (kind == 4) {
        return codec == 4 ? "MPEG-4" : codec == 5 ? "H.264" : "video codec " + std::to_string(codec);
    }
    if (kind == 9) {
        return codec == 1 ? "G.723" : codec == 2 ? "G.711" : codec == 9 ? "IMA ADPCM" : "audio codec " + std::to_string(codec);
    }
    char text[16];
    snprintf(text, sizeof text, "type 0x%02X", type);
    return text;
}

std::string DescribeIndexKind(int32_t kind)
{
    char text[8];
    // Only the low byte is shown: 0x112 gives "0x12".
    snprintf(text, sizeof text, "0x%02X", kind & 0xFF);
    return text;
}

int32_t SummarizeRecording(const MediaFileMng& manager, const std::string& mediaPath,
                           const std::string& indexPath, RecordingSummary* summary)
{
    *summary = RecordingSummary{};
    summary->mediaSize = manager.mediaSize;
    summary->indexSize = manager.indexSize;
    // A partial record at the end of the index is not counted.
    summary->records = manager.indexSize / kIndexRecordSize;

    std::map<int32_t, size_t> slotOf;
    // slotOf maps a channel number to its place in channels, so the channels keep the order of the
    // manager's table.
    for (int32_t i = 0; i < manager.channelCount; ++i) {
        ChannelSummary channel;
        channel.number = manager.channels[i];
        slotOf[channel.number] = summary->channels.size();
        summary->channels.push_back(channel);
    }

    RecordScan scan;
    // The scan must see at least the whole records; recordCount is then clamped so the walk visits
    // exactly those.
    if (OpenRecordScan(mediaPath.c_str(), indexPath.c_str(), &scan) != 0 || scan.recordCount < summary->records) {
        return -1;
    }
    scan.recordCount = static_cast<int32_t>(summary->records);
    std::map<int32_t, bool> seen;
    int32_t read = 0;
    // Damage is counted only for the records the manager will play, so records past a cut are left
    // out of it.
    const int32_t played = manager.RecordCount();
    VisitIndexRecords(scan, nullptr, [&](const IndexRecord& record, int32_t position) {
        ++summary->kinds[record.kind];
        const int64_t offset = IndexRecordOffset(record);
        // Index kinds are tallied, and damage counted, even for records whose channel is not in
        // the table.
        const uint8_t* header = ScanPacketAt(scan, IndexRecordOffset(record), false);
        if (position < played) {
            CountPacketDamage(&summary->damage, ProblemOf(header, offset, summary->mediaSize), position, offset);
        }
        const auto slot = slotOf.find(IndexRecordChannelNumber(record));
        if (slot == slotOf.end()) {
            return;   // a channel beyond the manager's table
        }
        ChannelSummary& channel = summary->channels[slot->second];
        // Unit and channel are taken from the first record of each channel.
        if (!seen[channel.number]) {
            seen[channel.number] = true;
            channel.unit = IndexRecordUnit(record);
            channel.channel = IndexRecordChannel(record);
        }
        if (IndexKindIsVideo(record.kind)) {
            ++channel.videoRecords;
        } else if (IndexKindIsAudio(record.kind)) {
            ++channel.audioRecords;
        }
        // An unreadable header is counted whether or not the record plays; its codec and date are
        // skipped.
        if (header == nullptr) {
            ++summary->unreadablePackets;
            return;
        }
        channel.codecs.insert(DescribePacketType(header[0]));
        const std::string date = DateOf(header);
        // First and last follow index order, not time order.
        if (channel.firstDate.empty()) {
            channel.firstDate = date;
        }
        channel.lastDate = date;
    }, &read);
    // A walk that stops before the last record fails the summary.
    return read == scan.recordCount ? 0 : -1;
}

int32_t SummarizeSet(const RecordingSet& set, SetSummary* summary, int32_t from, int32_t to)
{
    *summary = SetSummary{};
    // The per-part vectors are sized to the parts, and a media size of -1 marks a part not yet
    // stat'ed.
    summary->partRecords.assign(set.parts.size(), 0);
    summary->partDamage.assign(set.parts.size(), {});
    summary->partMediaBytes.assign(set.parts.size(), -1);
    // Record counts per part come from the set's layout, not from the walk.
    for (const SetSegment& segment : set.segments) {
        summary->partRecords[static_cast<size_t>(segment.part)] += segment.count;
    }
    std::map<int32_t, SetChannel> channels;
    int32_t read = 0;
    size_t segment = 0;
    // Channels are collected from every record, before the from/to filter.
    VisitSetRecords(set, nullptr, [&](const IndexRecord& record, int32_t position, RecordScan& scan) {
        const int32_t number = IndexRecordChannelNumber(record);
        channels.emplace(number, SetChannel{number, IndexRecordUnit(record), IndexRecordChannel(record)});
        // The previous segment is passed as the starting point for SegmentOf.
        segment = SegmentOf(set, position, segment);
        if (segment >= set.segments.size() || position < from || position > to) {
            return;
        }
        const SetSegment& holding = set.segments[segment];
        const auto part = static_cast<size_t>(holding.part);
        int64_t& mediaBytes = summary->partMediaBytes[part];
        // Each part is stat'ed once, on its first record in range; a failed fstat counts as 0
        // bytes.
        if (mediaBytes < 0) {
            struct stat status {};
            mediaBytes = fstat(scan.media, &status) == 0 ? status.st_size : 0;
        }
        const int64_t offset = IndexRecordOffset(record);
        const uint8_t* header = ScanPacketAt(scan, IndexRecordOffset(record), false);
        // The record number is local to its part. With globalStart 100 and localStart 40, position
        // 105 gives record 45.
        CountPacketDamage(&summary->partDamage[part], ProblemOf(header, offset, mediaBytes),
                          holding.localStart + (position - holding.globalStart), offset);
    }, &read);
    for (const auto& entry : channels) {
        summary->channels.push_back(entry.second);
    }
    // Success needs at least one record read, from any part.
    return read > 0 ? 0 : -1;
}
