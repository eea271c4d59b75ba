// Text as a report prints it: whatever bytes a case holds made valid UTF-8, escaped for HTML,
// pictures as base64, times in UTC and sizes with their thousands marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD, and control characters
// other than line breaks and tabs too: a note typed or pasted anywhere prints as text.
std::string ValidText(const std::string& text);
// ValidText escaped for HTML text and attribute values (& < > " ').
std::string HtmlEscaped(const std::string& text);
// Standard base64 with padding.
std::string Base64(const uint8_t* bytes, size_t length);
// "2026-03-04 05:00:00 UTC" for seconds since 1970.
std::string UtcText(int64_t seconds);
// "1,234,567 bytes".
std::string ByteCountText(int64_t bytes);
