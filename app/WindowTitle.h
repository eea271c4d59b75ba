// The main window's title: the program's name, and what plays.
#pragma once

#include <cstdint>
#include <string>

struct RecordingSet;

// "KVR Player" with nothing (`playing` null); "KVR Player - a.kvr" for a recording; for a set
// (`isSet`) its name, its size and the recording that holds `position`:
// "KVR Player - footage (3 recordings) - b.kvr".
std::string WindowTitleText(const RecordingSet* playing, bool isSet, int32_t position);
