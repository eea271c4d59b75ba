// What an export left out or changed, one line for each cause with its count, in place of a line
// for each packet: what kvrtool warns of and what the exports window says of a finished export.
#pragma once

#include <string>
#include <vector>

#include "export/ChannelExport.h"

// "12 damaged packets left out of Camera 1: REASON (the first at record 40)", then the
// pictures no track could decode and the frames moved on in time. Empty when nothing was.
std::vector<std::string> ExportWarnings(const ExportRequest& request, const ExportResult& result);

// True when pictures or packets of the range are missing from the export: left out as damaged
// or undecodable, or lost with a recording cut short.
bool ExportLeftOutFootage(const ExportResult& result);
