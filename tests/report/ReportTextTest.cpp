// Text as a report prints it: any bytes made valid UTF-8 and escaped, pictures in base64.
#include <gtest/gtest.h>

#include <string>

#include "report/ReportText.h"

namespace {

// Each case pairs the bytes a case might hold with the exact HTML expected, so any change in how a
// character is escaped or a bad byte is replaced shows up; the input is printed after a mismatch
// to name the failing case.
TEST(ReportText, EscapesAndRepairsWhatACaseHolds)
{
    const struct {
        std::string text;
        std::string html;
    } cases[] = {
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7"},   // kept whole
        {"a\xFFz", "a\xEF\xBF\xBDz"},                     // not UTF-8
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},   // a surrogate
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},  // a sequence cut short
        {"bell\x07 tab\t line\n", "bell\xEF\xBF\xBD tab\t line\n"},
    };
    for (const auto& [text, html] : cases) {
        EXPECT_EQ(HtmlEscaped(text), html) << text;
    }
}

// Inputs of 0 to 6 bytes cover each length modulo 3: one byte left over ends in two '=' signs, two
// bytes in one, and whole groups of three in none.
TEST(ReportText, Base64AndFigures)
{
    const struct {
        std::string bytes;
        std::string base64;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="}};
    for (const auto& [bytes, base64] : cases) {
        EXPECT_EQ(Base64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), base64);
    }
    // Thousands are grouped with commas, and only a count of exactly one takes the singular
    // "byte".
    EXPECT_EQ(ByteCountText(1234567), "1,234,567 bytes");
    EXPECT_EQ(ByteCountText(999), "999 bytes");
    EXPECT_EQ(ByteCountText(1), "1 byte");
    EXPECT_EQ(UtcText(1772600000), "2026-03-04 04:53:20 UTC");
}

}  // namespace
