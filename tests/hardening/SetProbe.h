// Runs a folder of recordings through everything the player and the tool do with a set: laid
// out as a folder argument is, opened and read forwards through every record, then at random
// positions and at the boundaries of its recordings with a few reads backwards from each, every
// packet handed to the views; its footage summary and event index built; every camera exported.
// Every result must be one its function documents, and the folder must be left byte for byte
// as it was, but for the media files removed while the set plays, which stay removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/hardening/AudioPathModel.h"
#include "tests/hardening/SweepViews.h"

struct SetCounts {
    int64_t sets = 0;
    int64_t laidOut = 0;        // recordings that became parts of their set
    int64_t leftOut = 0;        // recordings the set reported with a reason
    int64_t opened = 0;
    int64_t packets = 0;        // reads that returned a packet
    int64_t forwards = 0;       // of them, read forwards from the start
    int64_t readFailures = 0;   // reads of positions in the set that returned a failure
    int64_t passedOver = 0;     // recordings whose reading failed part way and was passed over
    int64_t summaryRecords = 0;
    int64_t events = 0;
    int64_t exported = 0;       // exports written, each opened with libavformat
    int64_t refused = 0;        // exports that failed with a documented code and a message
    VideoCounts video;
    AudioPathCounts audio;
};

// One camera of the set to export, alone.
struct CameraExport {
    int32_t channel = -1;
    bool audio = false;
    const char* container = ".mkv";   // ".mkv" or ".mp4"
};

struct SetRunRequest {
    std::string folder;      // the recordings, and nothing else
    std::string outFolder;   // where the exports go: nothing else is written there
    std::vector<CameraExport> cameras;
    std::vector<std::string> removeWhilePlaying;   // media files removed once the set is open
    uint32_t seed = 0;       // chooses the positions read
};

class SetProbe {
public:
    // Appends what went wrong to `problems`.
    void Run(const SetRunRequest& request, std::vector<std::string>* problems);

    SetCounts counts;
    // Of the last run: the parts whose records were read forwards, by media path.
    std::vector<std::string> partsRead;
};
