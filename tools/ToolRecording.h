// Opening a recording from a tool's command line, with a one-line reason when it fails; and the
// recordings a command's arguments name: one recording, or a set of them played as one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/RecordingFailure.h"
#include "recording/RecordingSet.h"

class MediaFileMng;

// Opens the media file and the index beside it (the owner must be set beforehand). On
// failure writes "kvrtool: FILE: why" to standard error and returns -1; 0 on success.
int32_t OpenRecordingForTool(MediaFileMng& manager, const std::string& mediaPath);
// The one-line reason OpenRecordingForTool gives when the recording cannot be opened, from what
// the reader's open found.
void ReportRecordingUnusable(const std::string& mediaPath, const RecordingFailure& failure);

// True, after writing a one-line reason to standard error, when `outPath` names the media file
// or the index of the recording (through links or other spellings): tools never write those.
bool OutputIsRecordingFile(const std::string& outPath, const std::string& mediaPath);

// What a command reads: the one recording its argument names, or a set.
struct ToolRecordings {
    std::string mediaPath;   // the one recording; empty for a set
    RecordingSet set;        // a set's layout; no parts for one recording
    std::string label;       // what messages name: the media path, the folder, or the set's name

    bool IsSet() const { return !set.parts.empty(); }
};

// The recordings `paths` name, as the player takes them: one path that is not a folder is one
// recording, left for the command to open as ever; a folder (every .kvr directly in it) or
// several paths make a set, named after the folder (of the first recording). Each recording
// left out of the set is named on standard error with why, and the others go on. 0, or -1
// after saying why when the set holds no recording. Nothing is written.
int32_t ResolveToolRecordings(const std::vector<std::string>& paths, ToolRecordings* recordings);

// Opens the one recording as OpenRecordingForTool does, or the set. 0, or -1 after a one-line
// reason on standard error.
int32_t OpenToolRecordings(MediaFileMng& manager, const ToolRecordings& recordings);
// The one-line reason OpenToolRecordings gives when they cannot be opened.
void ReportRecordingsUnusable(const ToolRecordings& recordings, const RecordingFailure& failure);
