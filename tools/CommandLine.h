// Walking a subcommand's arguments: its path (a word without a leading dash), its options
// with or without values, --help, and a one-line complaint about anything else.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// What an option taker returns besides the number of arguments it took (1 or 2).
constexpr int kOptionUnknown = 0;
constexpr int kOptionReported = -1;     // wrong, and the taker has said why
constexpr int kOptionWrongValue = -2;   // the value is wrong or missing
constexpr int kOptionWrongTime = -3;    // the value is no date and time, or missing

// Takes option `name`; `value` is the argument after it, or null where there is none: at the
// end, or where another option ("--" and more) follows, so that a value left out is named as
// such rather than taken from the next option.
using OptionTaker = std::function<int(const char* name, const char* value)>;

// -1 when every argument was taken, else the exit status: 0 after --help (the usage on
// standard output), 2 for a wrong argument, on standard error: "kvrtool COMMAND: --X needs a
// value", "kvrtool COMMAND: --X takes <the time forms>; not 'V'", or "kvrtool COMMAND: bad
// argument 'X'" followed by the usage.
int WalkArguments(int argc, char** argv, const char* command, const char* usage, std::string* path,
                  const OptionTaker& take);
// The same for a command that reads one recording or several as a set: every path is taken.
int WalkRecordingArguments(int argc, char** argv, const char* command, const char* usage,
                           std::vector<std::string>* paths, const OptionTaker& take);

// What a command cannot run without, and whether its command line gave it.
struct RequiredArgument {
    const char* name;   // as the complaint names it: "--out", "a recording"
    bool given;
};

// -1 when each was given. Else 2, on standard error: the usage when nothing follows the
// command's name, otherwise "kvrtool COMMAND: A and B are required", naming every one missing.
int RequireArguments(int argc, const char* command, const char* usage,
                     std::initializer_list<RequiredArgument> required);

// An option without a value and the setting it turns on.
struct OptionFlag {
    const char* name;
    bool* setting;
};

// Option `name` among `flags`: 1 after turning its setting on, or kOptionUnknown.
int TakeFlag(const char* name, std::initializer_list<OptionFlag> flags);
// The value of an option that takes a whole number from `low` to `high`: 2, or kOptionWrongValue.
int TakeInteger(const char* value, int64_t low, int64_t high, int32_t* number);
// The value of an option that takes a non-empty text: 2, or kOptionWrongValue.
int TakeText(const char* value, std::string* text);
// The value of an option that takes a date and time in any form "go to time" takes with a date
// (ParseTypedTime), in the captions' time scale, into `time` in hundredths since 1970: 2, or
// kOptionWrongTime.
int TakeTime(const char* value, int64_t* time);
