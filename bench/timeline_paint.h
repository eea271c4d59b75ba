// The timeline strip's paint, measured beside the summary's build where the window code is built.
#pragma once

#include "recording/FootageSummary.h"

// Prints the time of one paint of the strip, 16 lanes across a window's width, at zoom levels
// from the whole recording down to two seconds, over `summary` and over a summary broken into
// runs of three seconds a lane (the worst a lane can hold short of one run a record). False when
// the window code cannot start.
bool PrintPaintFigures(int argc, char** argv, const FootageSummary& summary);
