// Recordings gathered in one folder, as a recorder's export leaves them, for the tests of the
// commands that read a set.
#pragma once

#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TimedPackets.h"

// Writes NAME.kvr and NAME.idx into `folder`: the media path, or "" when writing fails.
inline std::string WriteRecordingIn(const TempDir& folder, const std::string& name, const std::vector<TestPacket>& packets)
{
    RecordingFiles files;
    files.media = folder.File(name + ".kvr");
    files.index = folder.File(name + ".idx");
    return WriteTestRecording(files, packets) ? files.media : "";
}
