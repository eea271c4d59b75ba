// The pictures of a storyboard: for each span of the range, the camera's key frame at or before
// the span's middle, made at the width asked, or a placeholder where there is none or it does not
// decode. A key frame that several spans share is made once.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/SmallPicture.h"
#include "pictures/StoryboardSpans.h"

class KeyFramePictures;

struct StoryboardTile {
    int32_t picture = -1;   // into Storyboard::pictures; -1: a placeholder
    int64_t time = -1;      // the key frame's caption time; for a span without one, its middle
};

struct Storyboard {
    std::vector<SmallPicture> pictures;   // each key frame made once
    std::vector<StoryboardTile> tiles;    // one for each span, in time order
    int32_t damaged = 0;                  // key frames that did not decode
    int32_t missing = 0;                  // spans before the camera's first key frame
};

// kPictureOk, or kPictureNoMemory (or kPictureNotOpen) when no board can be made.
int32_t GatherStoryboard(KeyFramePictures& pictures, int32_t channel, const std::vector<StoryboardSpan>& spans,
                         int32_t width, Storyboard* board);
