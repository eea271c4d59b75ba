// The events panel's figures, measured beside the index's where the window code is built.
#pragma once

#include "video/EventIndex.h"

// Prints how long the panel takes to show `index`, to filter it by a typed text and by a camera,
// and to paint its list scrolled to the middle. False when the window code cannot start.
bool PrintPanelFigures(int argc, char** argv, const EventIndex& index);
