// Reading the values of command-line options.
#pragma once

#include <cstdint>
#include <string>

// A whole decimal number from `low` to `high`, nothing else in the text.
bool ParseIntegerArgument(const char* text, int64_t low, int64_t high, int32_t* value);
// A decimal number, digits with an optional point and fraction ("2", "0.5", ".25"; no sign or
// exponent, whatever the locale), as thousandths: its exact value must lie from `low` to `high`
// thousandths, and a longer fraction is rounded to the nearest thousandth.
bool ParseThousandthsArgument(const char* text, int64_t low, int64_t high, int32_t* value);

// True when both paths name one existing file (through links or other spellings).
bool IsSameFile(const std::string& first, const std::string& second);
