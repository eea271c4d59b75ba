/*
 * Chooses the ruler's tick spacing for a zoom, finds the first tick of a stretch, and writes tick
 * labels for UTC times in hundredths of a second. kSteps runs from a tenth of a second up to 364
 * days, and each step names the label form its ticks use. ChooseRulerStep picks a step from the
 * table, FirstRulerTick aligns times to it, and FormatRulerLabel splits a time with gmtime_r.
 */
#include "ui/timeline/TimelineRuler.h"

#include <cstdio>
#include <ctime>
#include <iterator>

#include "recording/CaptionText.h"

namespace {

constexpr int64_t kSecond = 100;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;

// Ascending, so ChooseRulerStep can take the first step that is long enough.
constexpr RulerStep kSteps[] = {
    {10, RulerLabelKind::kTenth},
    {20, RulerLabelKind::kTenth},
    {50, RulerLabelKind::kTenth},
    {kSecond, RulerLabelKind::kSecond},
    {2 * kSecond, RulerLabelKind::kSecond},
    {5 * kSecond, RulerLabelKind::kSecond},
    {10 * kSecond, RulerLabelKind::kSecond},
    {15 * kSecond, RulerLabelKind::kSecond},
    {30 * kSecond, RulerLabelKind::kSecond},
    {kMinute, RulerLabelKind::kMinute},
    {2 * kMinute, RulerLabelKind::kMinute},
    {5 * kMinute, RulerLabelKind::kMinute},
    {10 * kMinute, RulerLabelKind::kMinute},
    {15 * kMinute, RulerLabelKind::kMinute},
    {30 * kMinute, RulerLabelKind::kMinute},
    {kHour, RulerLabelKind::kMinute},
    {2 * kHour, RulerLabelKind::kMinute},
    {3 * kHour, RulerLabelKind::kMinute},
    {6 * kHour, RulerLabelKind::kMinute},
    {12 * kHour, RulerLabelKind::kMinute},
    {kDay, RulerLabelKind::kDate},
    {2 * kDay, RulerLabelKind::kDate},
    {7 * kDay, RulerLabelKind::kDate},
    {14 * kDay, RulerLabelKind::kDate},
    {28 * kDay, RulerLabelKind::kDate},
    {91 * kDay, RulerLabelKind::kDate},
    {364 * kDay, RulerLabelKind::kDate},
};

int64_t FloorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    // Rounds toward negative infinity, where C++ division truncates toward zero: FloorDiv(-1, 100)
    // is -1, not 0.
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

bool SplitTime(int64_t time, struct tm* parts, int64_t* hundredths)
{
    // Flooring keeps the hundredths between 0 and 99 for times before 1970 too: a time of -1 gives
    // second -1 and 99 hundredths.
    const time_t seconds = static_cast<time_t>(FloorDiv(time, kSecond));
    *hundredths = time - static_cast<int64_t>(seconds) * kSecond;
    return gmtime_r(&seconds, parts) != nullptr;
}

}  // namespace

RulerStep ChooseRulerStep(double hundredthsPerPixel, double minPixels)
{
    for (const RulerStep& step : kSteps) {
        // At 50 hundredths a pixel and 90 pixels, a step needs at least 4500 hundredths, so the
        // one-minute step (6000) is taken.
        if (static_cast<double>(step.hundredths) >= hundredthsPerPixel * minPixels) {
            return step;
        }
    }
    // Past the longest step, the longest one is used even though its ticks then stand closer than
    // minPixels.
    return kSteps[std::size(kSteps) - 1];
}

int64_t FirstRulerTick(int64_t time, const RulerStep& step)
{
    // The smallest multiple of the step that is not below time: 1234 with a step of 500 gives
    // 1500, and 1500 stays 1500.
    return (FloorDiv(time - 1, step.hundredths) + 1) * step.hundredths;
}

void FormatRulerLabel(int64_t time, RulerLabelKind kind, char* text, size_t capacity)
{
    if (capacity == 0) {
        return;
    }
    struct tm parts {};
    int64_t hundredths = 0;
    if (!SplitTime(time, &parts, &hundredths)) {
        // A time that gmtime_r cannot split gets an empty label.
        text[0] = '\0';
        return;
    }
    // At exact midnight the date form wins, whatever kind was asked for.
    const bool midnight = parts.tm_hour == 0 && parts.tm_min == 0 && parts.tm_sec == 0 && hundredths == 0;
    if (kind == RulerLabelKind::kDate || midnight) {
        snprintf(text, capacity, "%s %02d,%04d", CaptionMonthName(parts.tm_mon + 1), parts.tm_mday,
                 parts.tm_year + 1900);
    } else if (kind == RulerLabelKind::kMinute) {
        snprintf(text, capacity, "%02d:%02d", parts.tm_hour, parts.tm_min);
    } else if (kind == RulerLabelKind::kSecond) {
        snprintf(text, capacity, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    } else {
        // One digit for tenths: 37 hundredths show as 3.
        snprintf(text, capacity, "%02d:%02d:%02d.%d", parts.tm_hour, parts.tm_min, parts.tm_sec,
                 static_cast<int>(hundredths / 10));
    }
}
