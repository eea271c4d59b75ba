// Case files for the tests: a case with a few of everything, and SQL run on a file as another
// program (or a tamperer) would run it.
#pragma once

#include <cstdint>
#include <string>

#include "case/CaseFile.h"

// SQL run on the file through a connection of its own, no guard of the case's in the way:
// SQLite's result code.
int RawSql(const std::string& path, const std::string& sql);

// The case's info as the fixtures make it.
CaseInfo FixtureInfo();

// Makes a case at `path` with two sources, two bookmarks and an output; false when a call fails.
bool MakeFixtureCase(const std::string& path);

// Number of log entries of the case at `path`, read with a connection of its own; -1 on failure.
int64_t RawLogCount(const std::string& path);
