// A motion query in words, for what an export of the motion found records of how it was found.
#pragma once

#include <string>

#include "motion/MotionQuery.h"

// "sensitivity 5, intervals of at least 2.0 s, region 0,30,352,60" (x, y, width, height; several
// regions parted by "; "), or "..., the whole picture" without regions.
std::string MotionQueryText(const MotionQuery& query);
