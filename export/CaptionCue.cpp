/*
 * Makes the caption cue text for each video packet, and replaces text that is not UTF-8. The
 * constructor copies the composer's layout once and reserves room for the event text, so each call
 * to Text reuses both. Text formats the date caption, then puts the composed event text, after
 * ValidUtf8, on a second line.
 */
#include "export/CaptionCue.h"

#include <algorithm>

#include "recording/CaptionText.h"
#include "video/EventText.h"

namespace {

// The length of the UTF-8 sequence that begins at `at`, or 0 when none does.
size_t SequenceLength(const std::string& text, size_t at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is
    // 4. A continuation byte or 0xF8 and above gives 0.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    // The mask keeps the lead byte's payload bits. For "é" (C3 A9): 0xC3 & 0x1F is 3, and (3 << 6)
    // | 0x29 is 0xE9.
    uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past the last are no UTF-8.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The code is checked against the least point its length may carry: C0 80 decodes to 0, below
    // 0x80, and is refused.
    if (point < least[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return 0;
    }
    return length;
}

}  // namespace

std::string ValidUtf8(const std::string& text)
{
    std::string valid;
    valid.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceLength(text, at);
        // Each bad byte gets its own U+FFFD, and the next byte is tried as a new lead: a trailing
        // E2 82 gives two replacements.
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++at;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

CaptionCue::CaptionCue()
{
    std::copy_n(composer.GetLayout(), kComposerLayoutSize, layout.bytes);
    eventText.reserve(kMaxComposerItems * kComposerTextCapacity);
}

std::string CaptionCue::Text(const uint8_t* packet)
{
    char caption[kCaptionCapacity] = {};
    if (!FormatPacketCaption(packet, caption, sizeof caption)) {
        return "";
    }
    std::string text = caption;
    if (ComposeEventText(packet, composer, layout, kEventEverySource, EventTextJoin::kNonEmptyItems, &eventText) ==
            kEventTextComposed &&
        !eventText.empty()) {
        text += "\n" + ValidUtf8(eventText);
    }
    return text;
}
