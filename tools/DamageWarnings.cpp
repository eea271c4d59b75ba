/*
 * Turns the damage found while reading a recording into warning lines on standard error.
 * CountPacketDamage folds per-record failures into one PacketDamage per failure code, keeping a
 * running count and the record and offset of the first one seen. WarnOfPacketDamage later prints
 * one line per entry, filling a RecordingFailure so that FailureReason words it. WarnOfCut prints
 * the cut's description and, when CutPlace can reopen the files, where the footage stops.
 */
#include "tools/DamageWarnings.h"

#include <sys/stat.h>

#include <cstdio>

#include "recording/IndexRecord.h"
#include "recording/RecordScan.h"
#include "recording/RecordingFailure.h"

void CountPacketDamage(std::vector<PacketDamage>* damage, int32_t code, int32_t record, int64_t offset)
{
    // A readable packet produces kFailureNone and adds no entry.
    if (code == kFailureNone) {
        return;
    }
    // A linear search by code keeps one entry per distinct cause, and the first record and offset
    // of a code are never replaced. For example, codes 7, 7, 3 at records 12, 15, 20 give {7,
    // count 2, record 12} and {3, count 1, record 20}.
    for (PacketDamage& each : *damage) {
        if (each.code == code) {
            ++each.count;
            return;
        }
    }
    damage->push_back(PacketDamage{code, 1, record, offset});
}

std::string CutPlace(const std::string& mediaPath, const std::string& indexPath, const RecordingCut& cut)
{
    RecordScan scan;
    struct stat status {};
    IndexRecord record{};
    // Only the one index record at cut.firstLost is read. Any failure to open, stat or read yields
    // empty text, which WarnOfCut then leaves out.
    if (!IsCut(cut) || OpenRecordScan(mediaPath.c_str(), indexPath.c_str(), &scan) != 0 ||
        fstat(scan.media, &status) != 0 || ReadScanRecords(scan, cut.firstLost, 1, &record) != 1) {
        return std::string();
    }
    return "from record " + std::to_string(cut.firstLost) + " at offset " + std::to_string(IndexRecordOffset(record)) +
           "; the media file ends at byte " + std::to_string(status.st_size);
}

void WarnOfCut(const std::string& mediaPath, const std::string& indexPath, const RecordingCut& cut)
{
    if (!IsCut(cut)) {
        return;
    }
    const std::string place = CutPlace(mediaPath, indexPath, cut);
    // The temporary string built for the parenthesis lives to the end of the full expression, so
    // its c_str() stays valid while fprintf runs.
    fprintf(stderr, "kvrtool: warning: %s: %s%s\n", mediaPath.c_str(), CutDescription(cut).c_str(),
            place.empty() ? "" : (" (" + place + ")").c_str());
}

void WarnOfPacketDamage(const std::string& mediaPath, const std::string& indexPath, int64_t mediaBytes,
                        const std::vector<PacketDamage>& damage)
{
    for (const PacketDamage& each : damage) {
        RecordingFailure failure;
        failure.code = each.code;
        failure.mediaPath = mediaPath;
        failure.indexPath = indexPath;
        failure.record = each.firstRecord;
        failure.offset = each.firstOffset;
        failure.mediaBytes = mediaBytes;
        // A cause seen on a single record gets no suffix.
        const std::string more = each.count > 1 ? "; the first of " + std::to_string(each.count) + " such records" : "";
        fprintf(stderr, "kvrtool: warning: %s: %s%s\n", mediaPath.c_str(), FailureReason(failure).c_str(),
                more.c_str());
    }
}
