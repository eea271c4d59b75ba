/*
 * Folds the filter's text to lower case once, then tests each event by channel and by a search
 * that folds only the event's letters while comparing.
 */
#include "video/EventFilter.h"

#include <algorithm>

#include "video/EventIndex.h"

namespace {

char FoldAscii(char c)
{
    // Only A to Z change; other bytes compare as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

EventFilter::EventFilter(const std::string& text, int32_t channel) : folded(text), channelNumber(channel)
{
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
}

bool EventFilter::Passes(const RecordingEvent& event) const
{
    if (channelNumber >= 0 && event.channelNumber != channelNumber) {
        return false;
    }
    // Folds each text as it is compared: nothing is allocated per event.
    const auto sameFolded = [](char inText, char inFolded) { return FoldAscii(inText) == inFolded; };
    // An empty text passes every event without searching.
    return folded.empty() ||
           std::search(event.text.begin(), event.text.end(), folded.begin(), folded.end(), sameFolded) !=
               event.text.end();
}
