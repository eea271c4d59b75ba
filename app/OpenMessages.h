// What opening recordings tells the user: the recordings of a set left out, and those cut short.
#pragma once

#include <string>
#include <vector>

#include "recording/RecordingSet.h"

// The recordings left out of a set and why; `othersOpened`: the rest of the set plays.
std::string SetProblemsText(const std::vector<SetProblem>& problems, bool othersOpened);
// The recordings whose footage ends before their index does; "" when there is none.
std::string CutRecordingsText(const RecordingSet& set);
// Everything wrong with a set as it opens, in one message (`opened`: some of it plays); "" when
// nothing is.
std::string SetOpeningText(const RecordingSet& set, bool opened);
