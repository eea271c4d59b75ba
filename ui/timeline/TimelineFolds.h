// Which gaps of a recording the timeline may fold, and how a folded gap names its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording/FootageSummary.h"
#include "ui/timeline/TimelineScale.h"

// A stretch longer than this where no camera has pictures or sound may be folded: five minutes,
// longer than any pause of a recorder that is recording, short enough that a night between two
// recordings always folds.
constexpr int64_t kTimelineFoldMinGap = 5 * 60 * 100;

// The stretches between the summary's first and last footage where no lane has pictures or
// sound, longer than kTimelineFoldMinGap, in order.
std::vector<TimelineFold> FindFoldableGaps(const FootageSummary& summary);

// A gap's length into `text` (at most `capacity` bytes, terminated), to the minute below a day
// and to the hour from a day on: "7 min", "1 h 02 min", "2 d 03 h".
void FormatGapLength(int64_t hundredths, char* text, size_t capacity);
