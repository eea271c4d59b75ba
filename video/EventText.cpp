/*
 * Composes one video packet's event record (option 8) into text. The packet's option area is
 * parsed first. The record's head is then checked for length, the shown flag, an accepted source
 * and a non-negative time. Each item the layout selects is composed from the bytes after the head.
 * Any failed check returns before `text` is touched.
 */
#include "video/EventText.h"

#include <algorithm>

#include "Tav/TavPacketUtil.h"
#include "video/ComposerLayout.h"
#include "video/EventRecord.h"
#include "video/LogComposer.h"

namespace {

// Option kind n is flagged by bit n - 1 of the packet's option mask. This tells a damaged option
// area apart from one that never carried the record.
constexpr uint16_t kOption8Bit = 1u << (kEventOptionKind - 1);

// Assembles the four bytes lowest first, whatever the host's byte order, then reads the result as
// signed, so a value with the top bit set comes out negative.
int32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

int32_t ComposeEventText(const uint8_t* packet, LogComposer& composer, const ComposerLayout& layout,
                         uint32_t sourceMask, EventTextJoin join, std::string* text)
{
    PacketOptions options;
    if (!TavParseOptions(packet, &options) || options.option8 == nullptr) {
        return (TavGetOptionMask(packet) & kOption8Bit) != 0 ? kEventTextDamaged : kEventTextAbsent;
    }
    // Only what lies inside the option is read, whatever the record claims.
    const uint8_t* option = options.option8;
    if (options.option8Length < kEventHeadSize) {
        return kEventTextDamaged;
    }
    if ((option[kEventFlagsOffset] & kEventFlagsShown) != kEventFlagsShown ||
        (sourceMask & (1u << (option[kEventSourceOffset] % 32))) == 0) {
        return kEventTextAbsent;
    }
    if (ReadLittleEndian32(option + kEventTimeOffset) < 0) {
        return kEventTextDamaged;
    }
    // The count is clamped so that 1u << i stays within 32 bits. A layout reporting 40 items
    // composes items 0 to 31; a negative count composes none.
    const int32_t itemCount = std::clamp(layout.ItemCount(), 0, kMaxComposerItems);
    const uint32_t itemMask = layout.ItemMask();
    text->clear();
    for (int32_t i = 0; i < itemCount; ++i) {
        const uint32_t itemBit = 1u << i;
        if ((itemMask & itemBit) == 0) {
            continue;
        }
        char item[kComposerTextCapacity] = {};
        composer.ComposeText(option + kEventHeadSize, options.option8Length - kEventHeadSize, itemBit, item,
                             kComposerTextCapacity);
        // The terminator is forced in case the composer filled the whole buffer.
        item[kComposerTextCapacity - 1] = '\0';
        // The overlay join keeps every item's place, empty ones included: items "A", "" and "B"
        // give "A  B ", while the list join gives "A B".
        if (join == EventTextJoin::kEachItemThenBlank) {
            *text += item;
            *text += ' ';
        } else if (item[0] != '\0') {
            if (!text->empty()) {
                *text += ' ';
            }
            *text += item;
        }
    }
    return kEventTextComposed;
}
