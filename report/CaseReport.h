// The report of a case: a self-contained HTML file or a PDF (Cairo's PDF surface, Pango for the
// text) with the case's title, examiner and reference; its sources with sizes and SHA-256; each
// bookmark with its time range, cameras, note and tags and, for each of its cameras, a lossless
// picture (PNG) of that camera's frame at the bookmark's start with a caption band (camera and
// time), each picture's SHA-256 beside it; the snapshots and exports with their SHA-256; the log;
// the program's version. The pictures are also written as PNG files into a folder beside the
// report (FILE-pictures/), and the case names them and the report (logged), so VerifyCase can
// check them later. Recordings are only ever read.
#pragma once

#include <cstdint>
#include <string>

#include "recording/RecordingSet.h"

class CaseFile;

constexpr int32_t kReportOk = 0;
constexpr int32_t kReportBadPath = -1;      // the path ends neither in .html nor .pdf
constexpr int32_t kReportNoRecording = -2;  // the recording cannot be opened
constexpr int32_t kReportWriteFailed = -3;  // a file cannot be written (nothing half-written is left)
constexpr int32_t kReportCaseFailed = -4;   // the case cannot be read or written

// Writes the report of `file` (opened writable) at `path`, the frames read from `recordings` (a set,
// or one recording as a set of one). `problem` (may be null) says why it failed. A bookmark
// camera without a picture at its start is listed with the reason instead of a picture.
int32_t WriteCaseReport(CaseFile& file, const RecordingSet& recordings, const std::string& path, std::string* problem);
