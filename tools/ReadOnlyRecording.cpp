/*
 * Opens a recording's media file with the index named beside it. On failure
 * ReportRecordingUnusable prints one line and Open returns -1.
 */
#include "tools/ReadOnlyRecording.h"

#include <cstdio>

#include "recording/IndexPath.h"
#include "tools/ToolRecording.h"

int32_t ReadOnlyRecording::Open(const std::string& mediaPath)
{
    if (manager.Open(mediaPath.c_str(), IndexPathFor(mediaPath).c_str()) == 0) {
        return 0;
    }
    ReportRecordingUnusable(mediaPath, manager.Failure());
    return -1;
}
