// What `kvrtool case` prints of a case: its bookmarks and its log, as lines or as JSON.
#pragma once

#include <string>
#include <vector>

#include "case/CaseFile.h"

std::string BookmarkLines(const std::vector<CaseBookmark>& bookmarks);
std::string BookmarksJson(const std::vector<CaseBookmark>& bookmarks);
// `broken` names the entries whose chain does not hold; they are marked.
std::string LogLines(const std::vector<CaseLogEntry>& entries, const std::vector<int64_t>& broken);
std::string LogJson(const std::vector<CaseLogEntry>& entries, const std::vector<int64_t>& broken);
