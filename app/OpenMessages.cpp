/*
 * Builds the warning texts shown as recordings open: a reader's failure set beneath the old
 * message, the parts of a set left out (at most 20 named, the rest counted), the recordings cut
 * short, and for a set all of these joined into one box.
 */
#include "app/OpenMessages.h"

std::string FailureMessage(const std::string& message, const RecordingFailure& failure)
{
    const std::string why = FailureText(failure);
    // When the reader gives no reason, the message reads as it did before.
    return why.empty() ? message : message + "\n\n" + why;
}

std::string SetProblemsText(const std::vector<SetProblem>& problems, bool othersOpened)
{
    std::string text = othersOpened ? "These recordings could not be opened and are left out:\n"
                                    : "No recording could be opened:\n";
    // With 23 problems the first 20 are named and one line adds "... and 3 more".
    constexpr size_t kListed = 20;
    for (size_t i = 0; i < problems.size() && i < kListed; ++i) {
        text += "\n" + problems[i].path + ": " + problems[i].reason;
    }
    if (problems.size() > kListed) {
        text += "\n... and " + std::to_string(problems.size() - kListed) + " more";
    }
    return text;
}

std::string CutRecordingsText(const RecordingSet& set)
{
    const std::vector<std::string> lines = SetCutLines(set);
    if (lines.empty()) {
        return std::string();
    }
    std::string text = lines.size() == 1 ? "This recording is damaged and plays up to where its footage ends:\n"
                                         : "These recordings are damaged and play up to where their footage ends:\n";
    for (const std::string& line : lines) {
        text += "\n" + line;
    }
    return text;
}

std::string SetOpeningText(const RecordingSet& set, bool opened)
{
    // Cut recordings are reported only when some of the set plays.
    const std::string cuts = opened ? CutRecordingsText(set) : std::string();
    if (!set.problems.empty()) {
        const std::string text = SetProblemsText(set.problems, opened);
        return cuts.empty() ? text : text + "\n\n" + cuts;
    }
    // Reaching the last line means nothing opened and nothing was wrong with the parts: the folder
    // held no recording.
    if (!cuts.empty() || opened) {
        return cuts;
    }
    return "No recording was found: there is no .kvr file directly in " + set.name + ".";
}
