// The text of a video packet's event record (option 8), composed item by item by a log composer
// as a view draws it over the picture. The views and the event index both compose through here,
// so a listed event reads exactly as the view shows it.
#pragma once

#include <cstdint>
#include <string>

class LogComposer;
struct ComposerLayout;

// Item bits are 32; a layout claiming more items composes the first 32.
constexpr int32_t kMaxComposerItems = 32;

// Every source number accepted.
constexpr uint32_t kEventEverySource = 0xFFFFFFFFu;

// What ComposeEventText made of a packet.
constexpr int32_t kEventTextComposed = 0;
// No option 8, or a record the views do not show (its flags, or a source outside the mask).
constexpr int32_t kEventTextAbsent = 1;
// An option area that cannot be read while the option mask claims option 8, an option 8 shorter
// than its head, or an event time that is no date (negative, or past January 2038).
constexpr int32_t kEventTextDamaged = -1;

// How the composed items are put together.
enum class EventTextJoin {
    kEachItemThenBlank,   // a view's overlay: every item of the layout, each followed by a blank
    kNonEmptyItems,       // a list's: the items with text, joined by single blanks
};

// Composes the event record of `packet` into `text`, replaced only with kEventTextComposed;
// otherwise it is left as it was (a view keeps showing its previous event). `packet` must hold
// the header and the whole option area the header announces: nothing beyond that is read,
// whatever the record claims. `sourceMask` bit n accepts source n (sources taken modulo 32).
int32_t ComposeEventText(const uint8_t* packet, LogComposer& composer, const ComposerLayout& layout,
                         uint32_t sourceMask, EventTextJoin join, std::string* text);
