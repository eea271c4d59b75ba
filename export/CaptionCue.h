// The text of an export's caption track for one picture: the date and time as the view's
// caption shows it, and on a second line the picture's event text as the events list reads it,
// when the picture carries one. Subtitle tracks take UTF-8 only: bytes of a recorder's text that
// are no UTF-8 become U+FFFD, as the views show them.
#pragma once

#include <cstdint>
#include <string>

#include "video/BuiltInLogComposer.h"
#include "video/ComposerLayout.h"

class CaptionCue {
public:
    CaptionCue();
    // The cue of a video packet (its header and whole option area in `packet`); empty when the
    // header holds no date.
    std::string Text(const uint8_t* packet);

private:
    BuiltInLogComposer composer;
    ComposerLayout layout;
    std::string eventText;
};

// `text` with every byte sequence that is no UTF-8 replaced by U+FFFD.
std::string ValidUtf8(const std::string& text);
