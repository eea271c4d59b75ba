// What opening recordings tells the user: why one could not be opened or read on, the
// recordings of a set left out, and those cut short.
#pragma once

#include <string>
#include <vector>

#include "recording/RecordingFailure.h"
#include "recording/RecordingSet.h"

// `message` ("Invaild File", "Fail to read media file") as it always read, and beneath it, in
// the box itself, the file and why: "a.kvr: the index a.idx is missing". `message` alone when
// the reader knows no reason.
std::string FailureMessage(const std::string& message, const RecordingFailure& failure);

// The recordings left out of a set and why; `othersOpened`: the rest of the set plays.
std::string SetProblemsText(const std::vector<SetProblem>& problems, bool othersOpened);
// The recordings whose footage ends before their index does; "" when there is none.
std::string CutRecordingsText(const RecordingSet& set);
// Everything wrong with a set as it opens, in one message (`opened`: some of it plays); "" when
// nothing is.
std::string SetOpeningText(const RecordingSet& set, bool opened);
