/*
 * Walks a subcommand's argv once, from left to right. Words starting with a dash go to the
 * command's OptionTaker, with the next word as a possible value, and other non-empty words become
 * paths up to a limit. The taker's result decides how far to advance or which complaint to print.
 * The Take helpers give takers their return values, and RequireArguments checks afterwards that
 * the walk supplied what the command needs.
 */
#include "tools/CommandLine.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "recording/TypedTime.h"
#include "tools/ToolArguments.h"

namespace {

// A word that is an option of its own, never another option's value; "-1" may be a value.
bool IsOption(const char* word)
{
    // "--" alone is not an option, so it can still be taken as a value.
    return word[0] == '-' && word[1] == '-' && word[2] != '\0';
}

// The complaint about `argument`, which its taker refused with `taken`, given `value`.
void Complain(const char* command, const char* usage, const char* argument, const char* value, int taken)
{
    // For example, a --channel at the end of the line is refused by TakeInteger with
    // kOptionWrongValue and a null value, so it is reported as needing a value.
    const bool aboutValue = taken == kOptionWrongValue || taken == kOptionWrongTime;
    if (aboutValue && value == nullptr) {
        fprintf(stderr, "kvrtool %s: %s needs a value\n", command, argument);
    } else if (taken == kOptionWrongTime) {
        fprintf(stderr, "kvrtool %s: %s takes %s; not '%s'\n", command, argument, kDatedTimeForms, value);
    } else {
        fprintf(stderr, "kvrtool %s: bad argument '%s'%s%s%s\n%s", command, argument, aboutValue ? " '" : "",
                aboutValue ? value : "", aboutValue ? "'" : "", usage);
    }
}

// Paths beyond `mostPaths` are wrong arguments; empty words name nothing and are passed over.
int Walk(int argc, char** argv, const char* command, const char* usage, size_t mostPaths,
         std::vector<std::string>* paths, const OptionTaker& take)
{
    for (int i = 1; i < argc; ++i) {
        // --help is honoured wherever it stands, but only after every argument before it has been
        // taken.
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(usage, stdout);
            return 0;
        }
        const char* value = i + 1 < argc && !IsOption(argv[i + 1]) ? argv[i + 1] : nullptr;
        int taken = 1;
        if (argv[i][0] == '-') {
            // Single-dash words such as "-1" also reach the taker.
            taken = take(argv[i], value);
        } else if (argv[i][0] == '\0') {
            continue;
        } else if (paths->size() < mostPaths) {
            paths->emplace_back(argv[i]);
        } else {
            taken = kOptionUnknown;
        }
        if (taken == kOptionReported) {
            return 2;
        }
        if (taken <= 0) {
            Complain(command, usage, argv[i], value, taken);
            return 2;
        }
        // A taker returning 2 steps over its value: with "--channel 3", i advances past the 3.
        i += taken - 1;
    }
    return -1;
}

}  // namespace

int WalkArguments(int argc, char** argv, const char* command, const char* usage, std::string* path,
                  const OptionTaker& take)
{
    std::vector<std::string> paths;
    // With only one path allowed, a second path word is reported as a bad argument.
    const int walked = Walk(argc, argv, command, usage, 1, &paths, take);
    if (!paths.empty()) {
        *path = paths.front();
    }
    return walked;
}

int WalkRecordingArguments(int argc, char** argv, const char* command, const char* usage,
                           std::vector<std::string>* paths, const OptionTaker& take)
{
    return Walk(argc, argv, command, usage, SIZE_MAX, paths, take);
}

int RequireArguments(int argc, const char* command, const char* usage,
                     std::initializer_list<RequiredArgument> required)
{
    std::vector<const char*> missing;
    for (const RequiredArgument& each : required) {
        if (!each.given) {
            missing.push_back(each.name);
        }
    }
    if (missing.empty()) {
        return -1;
    }
    if (argc <= 1) {
        fputs(usage, stderr);
        return 2;
    }
    std::string names;
    for (size_t i = 0; i < missing.size(); ++i) {
        // Joins the names as in English: three missing names give "--out, --from and --to".
        names += i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ";
        names += missing[i];
    }
    fprintf(stderr, "kvrtool %s: %s %s required\n", command, names.c_str(), missing.size() == 1 ? "is" : "are");
    return 2;
}

int TakeFlag(const char* name, std::initializer_list<OptionFlag> flags)
{
    for (const OptionFlag& flag : flags) {
        // Only the first flag with that name is set.
        if (strcmp(name, flag.name) == 0) {
            *flag.setting = true;
            return 1;
        }
    }
    return kOptionUnknown;
}

int TakeInteger(const char* value, int64_t low, int64_t high, int32_t* number)
{
    // A null value means the option came last or was followed by another option.
    return value != nullptr && ParseIntegerArgument(value, low, high, number) ? 2 : kOptionWrongValue;
}

int TakeText(const char* value, std::string* text)
{
    // An empty word is refused here, because Walk passes an empty next word as a value.
    if (value == nullptr || value[0] == '\0') {
        return kOptionWrongValue;
    }
    *text = value;
    return 2;
}

int TakeTime(const char* value, int64_t* time)
{
    // No day is shown on a command line, so a time of day alone is refused.
    return value != nullptr && ParseTypedTime(value, -1, time) == 0 ? 2 : kOptionWrongTime;
}
