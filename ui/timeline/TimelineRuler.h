// The timeline's ruler: where its ticks stand and what their labels say at a zoom, in the
// captions' own time (UTC), from days down to tenths of a second.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RulerLabelKind {
    kDate,      // "Mar 05,2010", the captions' form of a date
    kMinute,    // "14:07"
    kSecond,    // "14:07:09"
    kTenth,     // "14:07:09.3"
};

struct RulerStep {
    int64_t hundredths;   // between two ticks
    RulerLabelKind kind;
};

// The finest step whose ticks stand at least `minPixels` apart when one pixel stands for
// `hundredthsPerPixel` (a fraction where the strip shows less than a hundredth a pixel).
RulerStep ChooseRulerStep(double hundredthsPerPixel, double minPixels);
// The first tick at or after `time`: ticks stand on whole multiples of the step from midnight UTC.
int64_t FirstRulerTick(int64_t time, const RulerStep& step);
// The label of a tick into `text` (at most `capacity` bytes, terminated). A tick at midnight says
// its date whatever the step, so the day stays readable while zoomed in.
void FormatRulerLabel(int64_t time, RulerLabelKind kind, char* text, size_t capacity);
