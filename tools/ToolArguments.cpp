/*
 * Parses numeric option values, as whole numbers or as exact thousandths, and tells whether two
 * paths name one file by device and inode.
 */
#include "tools/ToolArguments.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

bool ParseIntegerArgument(const char* text, int64_t low, int64_t high, int32_t* value)
{
    char* end = nullptr;
    // errno is cleared so that an ERANGE from strtoll can be told apart.
    errno = 0;
    const long long parsed = strtoll(text, &end, 10);
    // The bounds are checked in 64 bits before narrowing, so the cast stays exact whenever low and
    // high fit int32_t.
    if (end == text || *end != '\0' || errno != 0 || parsed < low || parsed > high) {
        return false;
    }
    *value = static_cast<int32_t>(parsed);
    return true;
}

bool ParseThousandthsArgument(const char* text, int64_t low, int64_t high, int32_t* value)
{
    // Far past any int32_t count of thousandths: more digits can only be out of range.
    constexpr int64_t kLargestWhole = 1000000000;
    if (text == nullptr) {
        return false;
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* at = text;
    int32_t digits = 0;
    int64_t whole = 0;
    // The clamp stops a long run of digits from overflowing whole.
    for (; isDigit(*at); ++at, ++digits) {
        whole = std::min(whole * 10 + (*at - '0'), kLargestWhole);
    }
    // For "2.3456", whole 2 gives 2000, then 300 + 40 + 5 makes 2345. The fourth digit, 6, rounds
    // up, giving 2346.
    int64_t thousandths = whole * 1000;
    bool pastThousandths = false;   // the fraction goes on beyond the thousandths with more than 0
    bool roundUp = false;
    if (*at == '.') {
        ++at;
        for (int32_t place = 0; isDigit(*at); ++at, ++digits, ++place) {
            const int32_t digit = *at - '0';
            if (place < 3) {
                thousandths += digit * (place == 0 ? 100 : place == 1 ? 10 : 1);
            } else {
                // Only the fourth fraction digit decides rounding; that digit and any later ones
                // also flag a nonzero tail.
                roundUp = roundUp || (place == 3 && digit >= 5);
                pastThousandths = pastThousandths || digit != 0;
            }
        }
    }
    // digits counts both parts, so "." alone fails and ".25" passes. A value exactly at high with
    // a nonzero tail lies above high and is rejected, even when it would round up.
    if (digits == 0 || *at != '\0' || thousandths < low || thousandths > high ||
        (thousandths == high && pastThousandths)) {
        return false;
    }
    *value = static_cast<int32_t>(thousandths + (roundUp ? 1 : 0));
    return true;
}

bool IsSameFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    // Either path missing gives false.
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}
