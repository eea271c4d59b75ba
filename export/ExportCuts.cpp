/*
 * Finds, for an export, the recordings of a set whose footage ends early inside the span the
 * export covers, and words each one as a line of text. CutsInRange walks the set's parts in order,
 * gets each cut part's last kept position from LastPositionOf, and tests the request's range
 * against it. ExportCutText then formats one result.
 */
#include "export/ExportCuts.h"

#include <algorithm>

#include "export/PacketClock.h"

namespace {

// The set's last position of a record of part `part`; -1 when the set keeps none.
int32_t LastPositionOf(const RecordingSet& sources, int32_t part)
{
    // A part may be spread over several segments, so the greatest end wins. Example: segments of
    // the part starting at 100 with 50 records and at 300 with 10 give max(149, 309) = 309.
    int32_t last = -1;
    for (const SetSegment& segment : sources.segments) {
        if (segment.part == part && segment.count > 0) {
            last = std::max(last, segment.globalStart + segment.count - 1);
        }
    }
    return last;
}

}  // namespace

std::vector<ExportCut> CutsInRange(const RecordingSet& sources, const ExportRequest& request,
                                   const std::vector<ExportPlan>& plans)
{
    std::vector<ExportCut> cuts;
    if (plans.empty()) {
        return cuts;
    }
    // The earliest requested first position over all plans is where the export begins.
    int32_t start = plans.front().requestedFirst;
    for (const ExportPlan& plan : plans) {
        start = std::min(start, plan.requestedFirst);
    }
    for (size_t part = 0; part < sources.parts.size(); ++part) {
        const SetPart& source = sources.parts[part];
        const int32_t last = LastPositionOf(sources, static_cast<int32_t>(part));
        if (!IsCut(source.cut) || last < 0) {
            continue;
        }
        // A cut part's lost stretch runs from its footage's end to the next part's first time; for
        // the last part it has no end.
        const int64_t nextFootage = part + 1 < sources.parts.size() ? sources.parts[part + 1].firstTime : kExportNoTime;
        // A start asked for in the lost stretch begins the export later than asked.
        const bool startsInLostStretch = request.fromTime != kExportNoTime && request.fromTime > source.cut.lastTime &&
                                         (nextFootage == kExportNoTime || request.fromTime < nextFootage);
        // A cut is reported only when the range starts by its last kept record and reaches past
        // it. Example: with last kept 309, a toRecord of 300 leaves the cut out.
        const bool beginsBefore = start <= last || startsInLostStretch;
        const bool endsAfter = (request.toRecord == kExportNoRecord || request.toRecord >= last) &&
                               (request.toTime == kExportNoTime || request.toTime > source.cut.lastTime);
        if (beginsBefore && endsAfter) {
            cuts.push_back(ExportCut{source.mediaPath, source.cut.lastTime, CutDescription(source.cut)});
        }
    }
    return cuts;
}

std::string ExportCutText(const ExportCut& cut)
{
    // A negative end time means none is known, and the " at …" part is dropped.
    const std::string when = cut.endsAt >= 0 ? " at " + FormatWallClock(cut.endsAt) : "";
    return "the footage ends" + when + ": " + cut.recording + ": " + cut.reason;
}
