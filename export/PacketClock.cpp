/*
 * Turns hundredths of a second since 1970 into UTC ISO-8601 text with two or six fractional
 * digits; a negative time or a failed breakdown gives an empty string.
 */
#include "export/PacketClock.h"

#include <cstdio>
#include <ctime>

namespace {

bool BreakDown(int64_t hundredths, tm* fields)
{
    if (hundredths < 0) {
        return false;
    }
    const time_t seconds = static_cast<time_t>(hundredths / 100);
    return gmtime_r(&seconds, fields) != nullptr;
}

}  // namespace

std::string FormatWallClock(int64_t hundredths)
{
    tm fields{};
    if (!BreakDown(hundredths, &fields)) {
        return "";
    }
    char text[96];
    // For example, 12345 hundredths gives 123 seconds and .45, which prints as
    // 1970-01-01T00:02:03.45Z.
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%02dZ", fields.tm_year + 1900, fields.tm_mon + 1,
             fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, static_cast<int>(hundredths % 100));
    return text;
}

std::string FormatWallClockMicros(int64_t hundredths)
{
    const std::string text = FormatWallClock(hundredths);
    // Drops the trailing Z and pads the two digits to six, so .45Z becomes .450000Z.
    return text.empty() ? text : text.substr(0, text.size() - 1) + "0000Z";
}

