// The copy of an export: the records of the range read once, in order, each handed to the
// channel it belongs to; every track of a file set up from its channel's first key frame
// before the file's first packet, and every file's clock starting at its earliest frame so
// that the tracks in it keep in step.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "export/ChannelExport.h"
#include "export/ExportPlan.h"
#include "recording/RecordingSet.h"

// Copies the planned channels (ascending; result->tracks holds one entry each, its outPath
// set) into `temporaryPaths`: one file holding every track, or one file for each track.
// kExportOk, or a failure code with result->message set.
int32_t CopyTracks(const ExportRequest& request, const RecordingSet& sources, const std::vector<ExportPlan>& plans,
                   const std::vector<std::string>& temporaryPaths, const ExportProgressCallback& progress,
                   const std::atomic<bool>* cancel, ExportResult* result);
