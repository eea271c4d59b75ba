/*
 * Turns an export result into warning lines. Damaged packets are grouped by channel and reason in
 * the order first met; then come lines for pictures left out before a first key frame, recordings
 * gone from a set, and retimed frames. A separate check tells whether any footage of the range is
 * missing at all.
 */
#include "export/ExportWarnings.h"

#include <cstdint>

#include "export/ExportNames.h"

namespace {

// Counted(1, "frame", "frames") gives "1 frame"; a count of 3 gives "3 frames".
std::string Counted(int64_t count, const char* one, const char* several)
{
    return std::to_string(count) + " " + (count == 1 ? one : several);
}

// Where a damaged packet lies: its record, and in a set its recording.
std::string Where(const ExportRequest& request, const DamagedPacket& packet)
{
    std::string where = "record " + std::to_string(packet.record);
    // The recording inside a set is named only for a set export, and only when the packet records
    // its media file.
    if (!request.recordings.parts.empty() && !packet.media.empty()) {
        where += " (record " + std::to_string(packet.partRecord) + " of " + packet.media + ")";
    }
    return where;
}

}  // namespace

std::vector<std::string> ExportWarnings(const ExportRequest& request, const ExportResult& result)
{
    // Causes in the order they were first met: a channel and its reason.
    struct Cause {
        int32_t channel;
        // reason and first point into result.damaged, so they stay valid only while result is left
        // unchanged.
        const std::string* reason;
        const DamagedPacket* first;
        int64_t count;
    };
    std::vector<Cause> causes;
    for (const DamagedPacket& packet : result.damaged) {
        bool counted = false;
        // Linear search over the causes found so far: two packets of channel 1 with reason R add
        // up to one cause with count 2.
        for (Cause& cause : causes) {
            if (cause.channel == packet.channel && *cause.reason == packet.reason) {
                ++cause.count;
                counted = true;
                break;
            }
        }
        if (!counted) {
            causes.push_back(Cause{packet.channel, &packet.reason, &packet, 1});
        }
    }
    std::vector<std::string> lines;
    for (const Cause& cause : causes) {
        // With one packet the location reads "(record 40)"; with several it reads "(the first at
        // record 40)".
        lines.push_back(Counted(cause.count, "damaged packet", "damaged packets") + " left out of " +
                        CameraName(cause.channel) + ": " + *cause.reason + " (" +
                        (cause.count == 1 ? "" : "the first at ") + Where(request, *cause.first) + ")");
    }
    for (size_t i = 0; i < result.tracks.size(); ++i) {
        const ExportTrack& track = result.tracks[i];
        if (track.unkeyedFrames > 0 && i + 1 < result.tracks.size()) {
            const ExportTrack& next = result.tracks[i + 1];
            lines.push_back(Counted(track.unkeyedFrames, "picture", "pictures") + " of " + CameraName(track.channel) +
                            " left out: " + next.videoCodec + " before its first key frame, which no track decodes");
        }
    }
    for (const std::string& gone : result.recordingsGone) {
        lines.push_back(gone + ": gone since the set was laid out; the rest of the set was exported");
    }
    if (result.retimedFrames > 0) {
        lines.push_back(Counted(result.retimedFrames, "frame", "frames") +
                        " dated no later than the frame before them were placed 1 ms after it");
    }
    return lines;
}

bool ExportLeftOutFootage(const ExportResult& result)
{
    bool unkeyed = false;
    for (const ExportTrack& track : result.tracks) {
        unkeyed = unkeyed || track.unkeyedFrames > 0;
    }
    return !result.damaged.empty() || unkeyed || !result.cuts.empty();
}
