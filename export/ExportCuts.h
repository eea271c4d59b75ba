// Recordings cut short (their footage ends before their index does) that an export's range runs
// into: the export says where the footage ends and why, so that nobody takes the end of the
// file for the end of what was recorded.
#pragma once

#include <vector>

#include "export/ChannelExport.h"
#include "export/ExportPlan.h"
#include "recording/RecordingSet.h"

// The recordings of `sources` cut short whose end of footage lies in the range the request and
// its plans cover: the range begins at or before their last record kept (or in the stretch the
// cut lost, before the next recording's footage) and does not end before that record.
std::vector<ExportCut> CutsInRange(const RecordingSet& sources, const ExportRequest& request,
                                   const std::vector<ExportPlan>& plans);

// "the footage ends at 2026-01-02T03:04:06.50Z: PATH: cut short at 03:04:06.50: 12 records past
// the end of the media file"
std::string ExportCutText(const ExportCut& cut);
