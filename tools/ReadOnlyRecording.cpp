#include "tools/ReadOnlyRecording.h"

#include <cstdio>

#include "recording/IndexPath.h"
#include "tools/ToolRecording.h"

int32_t ReadOnlyRecording::Open(const std::string& mediaPath)
{
    if (manager.Open(mediaPath.c_str(), IndexPathFor(mediaPath).c_str()) == 0) {
        return 0;
    }
    // A file that cannot be opened, or is empty, is named in the words every command uses; what
    // the reader found inside the files it says itself.
    const RecordingFailure& failure = manager.Failure();
    if (failure.code > kFailureIndexEmpty) {
        fprintf(stderr, "kvrtool: %s: %s\n", mediaPath.c_str(), FailureReason(failure).c_str());
    } else {
        ReportRecordingUnusable(mediaPath);
    }
    return -1;
}
