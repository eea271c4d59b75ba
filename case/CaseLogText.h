// What the case's log says of each action, one line of text each, and the hash that chains its
// entries. Text that a user typed is quoted, so that a note with a line break or a quotation mark
// stays one line and reads back unambiguously.
#pragma once

#include <string>

struct CaseBookmark;
struct CaseInfo;
struct CaseLogEntry;
struct CaseOutput;
struct CaseSource;

// SHA-256 (64 lowercase hex digits) of previousHash, id, time, user, action and detail, each
// after a line break but the first.
std::string CaseLogEntryHash(const CaseLogEntry& entry);

// "\"text\"", with backslashes, quotation marks and control characters escaped.
std::string CaseQuoted(const std::string& text);

// "bookmark 3: Mar 05,2010 14:07:09.00 to ...; Camera 1, Camera 4; title \"..\"; note \"..\"; tags \"..\""
std::string CaseBookmarkDetail(const CaseBookmark& bookmark);
std::string CaseSourceDetail(const CaseSource& source);
std::string CaseOutputDetail(const CaseOutput& output);
std::string CaseInfoDetail(const CaseInfo& info);
// "Camera 1, Camera 4", or "every camera" for none.
std::string CaseCamerasText(const CaseBookmark& bookmark);
// "Mar 05,2010 14:07:09.000", or "... to ..." for a range.
std::string CaseTimesText(const CaseBookmark& bookmark);
