// Where the export dialog proposes to write before the user has chosen: a path the export's own
// checks of its outputs accept, so an export started as proposed is not refused for its place.
#pragma once

#include <string>
#include <vector>

#include "export/ChannelExport.h"

// `name` ("rec_u0c2.mkv") in the first of `folders` that is writable and holds no recording of
// `request` (exports are never written beside one), numbered "rec_u0c2-2.mkv", "-3", ... while
// a file it would write exists. `name` alone when no folder will do.
std::string ProposedExportPath(ExportRequest request, const std::string& name, const std::vector<std::string>& folders);

// The folders proposed in turn: the working folder, then the home folder.
std::vector<std::string> ProposalFolders();
