// Which events a list shows and the next and previous event keys stop at: those whose text
// contains a given text (ignoring the case of ASCII letters; "" lets every text through) and,
// when one is given, of one channel.
#pragma once

#include <cstdint>
#include <string>

struct RecordingEvent;

class EventFilter {
public:
    EventFilter() = default;
    EventFilter(const std::string& text, int32_t channelNumber);

    bool Passes(const RecordingEvent& event) const;

    std::string folded;          // the text, its ASCII letters in lower case
    int32_t channelNumber = -1;  // -1: any channel
};
