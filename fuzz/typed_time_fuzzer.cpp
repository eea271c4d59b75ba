// The time people type into "go to time" and kvrtool's --from and --to, from outside: the text
// is taken or refused whole. A time taken is unchanged by blanks around the text, reads back
// from its own caption, and, for a time of day alone, lies on the day shown.
//
// Input: a byte whose low bit says whether a day is shown, the shown time in 48 bits (UTC
// hundredths, big-endian, taken modulo the years of four digits a typed date has), then the text
// up to its first zero byte.
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/UtcCalendar.h"
#include "recording/CaptionText.h"
#include "recording/TypedTime.h"

namespace {

constexpr int64_t kHundredthsPerDay = int64_t{86400} * 100;
const int64_t kYear10000 = (CalendarSeconds(9999, 12, 31, 23, 59, 59) + 1) * 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool dayShown = (input.Byte() & 1) != 0;
    const int64_t high = input.Word16();
    const int64_t shown = high << 32 | input.Word32();
    const int64_t shownDay = dayShown ? shown % kYear10000 : -1;
    const std::vector<uint8_t> rest = input.Rest();
    const std::string text(rest.begin(), rest.end());   // up to its first zero byte, as a C string

    int64_t time = -7;
    const int32_t parsed = ParseTypedTime(text.c_str(), shownDay, &time);
    FUZZ_CHECK(parsed == 0 || parsed == -1);
    if (parsed != 0) {
        FUZZ_CHECK(time == -7);
        return 0;
    }
    FUZZ_CHECK(time >= 0);
    int64_t padded = -1;
    FUZZ_CHECK(ParseTypedTime((" \t" + std::string(text.c_str()) + "\r\n ").c_str(), shownDay, &padded) == 0);
    FUZZ_CHECK(padded == time);
    int64_t dated = -1;
    if (ParseTypedTime(text.c_str(), -1, &dated) == 0) {
        FUZZ_CHECK(dated == time);
    } else {
        FUZZ_CHECK(shownDay >= 0 && time / kHundredthsPerDay == shownDay / kHundredthsPerDay);
    }
    const std::string caption = WallClockCaption(time);
    FUZZ_CHECK(!caption.empty());
    int64_t again = -1;
    FUZZ_CHECK(ParseTypedTime(caption.c_str(), -1, &again) == 0 && again == time);
    FUZZ_CHECK(CaptionWallClock(caption.c_str()) == time);
    return 0;
}
