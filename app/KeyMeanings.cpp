/*
 * Maps a single key combination to a sentence through a fixed table searched in order, so the
 * first matching entry wins. Each entry holds up to two combinations; an entry given one leaves
 * the second at the default. Matching is exact, modifiers included, so the shortcuts window can
 * show a sentence for each key it lists from the window's key table.
 */
#include "app/KeyMeanings.h"

namespace {

// A command's keys (one or two) and what it does.
struct Meaning {
    // A one-key entry leaves the second slot default-constructed, with the key Qt::Key_unknown;
    // KeyMeaning skips such slots.
    QKeyCombination keys[2];
    const char* text;
};

// Modifiers make entries distinct: Ctrl+Right matches "Next event of any camera", never "Step
// forward one record". A combination that appears in two entries would give only the earlier one's
// text.
constexpr Meaning kMeanings[] = {
    {{Qt::Key_Space}, "Play or pause"},
    {{Qt::Key_Left}, "Step back one record"},
    {{Qt::Key_Right}, "Step forward one record"},
    {{Qt::Key_Comma, Qt::SHIFT | Qt::Key_Left}, "Back exactly one picture (of the selected view, or of any)"},
    {{Qt::Key_Period, Qt::SHIFT | Qt::Key_Right}, "Forward exactly one picture (of the selected view, or of any)"},
    {{Qt::CTRL | Qt::Key_O}, "Open recordings"},
    {{Qt::CTRL | Qt::SHIFT | Qt::Key_O}, "Open a folder of recordings as one set"},
    {{Qt::CTRL | Qt::Key_S}, "Save the selected view's picture"},
    {{Qt::CTRL | Qt::Key_G}, "Go to a date and time"},
    {{Qt::Key_Plus, Qt::Key_Equal}, "Faster"},
    {{Qt::Key_Minus}, "Slower"},
    {{Qt::Key_M}, "Sound off or on"},
    {{Qt::Key_F11}, "Full screen, and back"},
    {{Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal}, "Zoom into the selected view"},
    {{Qt::CTRL | Qt::Key_Minus}, "Zoom out of the selected view"},
    {{Qt::Key_0}, "The selected view's whole picture again"},
    {{Qt::Key_T}, "Show or hide the timeline"},
    {{Qt::Key_I, Qt::Key_BracketLeft}, "Mark where a range starts, at the playhead"},
    {{Qt::Key_O, Qt::Key_BracketRight}, "Mark where the range ends, at the playhead"},
    {{Qt::Key_E}, "Show or hide the events"},
    {{Qt::CTRL | Qt::Key_Right}, "Next event of any camera"},
    {{Qt::CTRL | Qt::Key_Left}, "Previous event of any camera"},
    {{Qt::ALT | Qt::Key_Right}, "Next event of the selected camera"},
    {{Qt::ALT | Qt::Key_Left}, "Previous event of the selected camera"},
    {{Qt::SHIFT | Qt::Key_M}, "Search motion: draw rectangles on the selected view"},
    {{Qt::Key_B}, "Show or hide the storyboard"},
    {{Qt::Key_Backspace}, "Storyboard: widen the timeline back"},
    {{Qt::CTRL | Qt::Key_B}, "Add a bookmark at the instant shown (or the marked range)"},
    {{Qt::CTRL | Qt::SHIFT | Qt::Key_B}, "Show or hide the bookmarks"},
    {{Qt::CTRL | Qt::ALT | Qt::Key_Right}, "Next bookmark"},
    {{Qt::CTRL | Qt::ALT | Qt::Key_Left}, "Previous bookmark"},
    {{Qt::CTRL | Qt::SHIFT | Qt::Key_Right}, "Next motion found"},
    {{Qt::CTRL | Qt::SHIFT | Qt::Key_Left}, "Previous motion found"},
    {{Qt::Key_F1, Qt::Key_Question}, "These keyboard shortcuts"},
    {{Qt::Key_Return}, "The selected view alone, and back (none selected: close the player)"},
    {{Qt::Key_Escape}, "Clear the marked range; without one, close the player"},
};

}  // namespace

const char* KeyMeaning(const QKeySequence& key)
{
    // Multi-chord sequences have no meaning here. An empty string rather than null lets callers
    // print the result directly.
    if (key.count() != 1) {
        return "";
    }
    for (const Meaning& meaning : kMeanings) {
        for (const QKeyCombination known : meaning.keys) {
            // Compares the first chord against the whole combination, key and modifiers together.
            if (known.key() != Qt::Key_unknown && key[0] == known) {
                return meaning.text;
            }
        }
    }
    // Keys bound elsewhere but missing from the table read as "".
    return "";
}
