/*
 * Turns a case's raw bytes into text a report can print. ValidText walks the bytes with
 * SequenceLength, keeps each well-formed UTF-8 sequence and replaces anything else, along with
 * stray control bytes, with U+FFFD. HtmlEscaped escapes that result. Base64, UtcText and
 * ByteCountText each format pictures, times and sizes independently.
 */
#include "report/ReportText.h"

#include <ctime>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";   // U+FFFD

// The length of the UTF-8 sequence at `at` (a code point in its shortest form, no surrogate), or
// 0 when there is none.
size_t SequenceLength(const std::string& text, size_t at)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t point = 0;
    // Leads 0xC0 and 0xC1 can only start overlong two-byte forms, and 0xF5 and above only code
    // points past 0x10FFFF. Those leads fall to the last branch, together with stray continuation
    // bytes.
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as none.
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    // Every two-byte sequence is already in its shortest form because its lead is at least 0xC2.
    // E0 80 80 decodes to 0 and is rejected as overlong. ED A0 80 gives 0xD800, a surrogate, and
    // F4 90 80 80 gives 0x110000, past the last code point; both are rejected too.
    const bool shortest = (length == 3 && point >= 0x800) || (length == 4 && point >= 0x10000) || length == 2;
    const bool scalar = point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    return shortest && scalar ? length : 0;
}

}  // namespace

std::string ValidText(const std::string& text)
{
    std::string valid;
    valid.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceLength(text, at);
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // A carriage return is replaced as well; of the bytes below 0x20, only newline and tab
        // survive.
        if (length == 0 || (length == 1 && ((lead < 0x20 && lead != '\n' && lead != '\t') || lead == 0x7F))) {
            valid += kReplacement;
            // A bad sequence skips only its first byte, so the next byte is checked again: text
            // ending in E2 82 gets two replacements.
            at += length == 0 ? 1 : length;
            continue;
        }
        valid.append(text, at, length);
        at += length;
    }
    return valid;
}

std::string HtmlEscaped(const std::string& text)
{
    std::string escaped;
    // Only valid text is escaped: the bytes of multi-byte sequences are all 0x80 or above and
    // never match a case here.
    for (const char c : ValidText(text)) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string Base64(const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // The exact output size: 5 bytes give 8 characters.
    text.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
        text += kDigits[group >> 18];
        text += kDigits[(group >> 12) & 63];
        text += kDigits[(group >> 6) & 63];
        text += kDigits[group & 63];
    }
    // Handles the one or two bytes left over. "Ma" packs to 0x4D6100 and prints "TWE="; a single
    // leftover byte gives two digits and "==".
    if (i < length) {
        const bool two = i + 1 < length;
        const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 | (two ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0);
        text += kDigits[group >> 18];
        text += kDigits[(group >> 12) & 63];
        text += two ? kDigits[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string UtcText(int64_t seconds)
{
    const time_t at = static_cast<time_t>(seconds);
    struct tm parts {};
    char text[64];
    // gmtime_r writes into `parts` instead of shared static storage. A time it cannot break down
    // prints as a plain count of seconds.
    if (gmtime_r(&at, &parts) == nullptr || strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) {
        return std::to_string(seconds) + " s since 1970";
    }
    return text;
}

std::string ByteCountText(int64_t bytes)
{
    // Built forwards, a comma before each group of three: no insert into the middle of a string.
    const std::string digits = std::to_string(bytes < 0 ? -static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes));
    std::string grouped = bytes < 0 ? "-" : "";
    for (size_t at = 0; at < digits.size(); ++at) {
        // A comma goes wherever the digits still to come are a multiple of three: "1234567" gets
        // one before the 2 and one before the 5, giving "1,234,567".
        if (at > 0 && (digits.size() - at) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[at];
    }
    // Only exactly 1 is singular; -1 prints "-1 bytes".
    return grouped + (bytes == 1 ? " byte" : " bytes");
}
