// Work beside playback (indexing, small pictures) runs below playback's threads: the pictures on
// screen come first, that work takes what is left.
#pragma once

#include <cstdint>

// Sets the calling thread's niceness (0 normal, up to 19 the least urgent). 0, or -1 when the
// system refuses.
int32_t SetThisThreadNiceness(int32_t niceness);
