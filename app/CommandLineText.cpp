/*
 * Joins the program's arguments into one text, tells a help or version request from a run, and
 * turns that text back into recording paths. CommandLinePaths expects the text CommandLineText
 * made from the same argv.
 */
#include "app/CommandLineText.h"

#include <sys/stat.h>

std::string CommandLineText(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        // A null argument adds nothing, but the blank before it still stands.
        text += argv[i] != nullptr ? argv[i] : "";
    }
    // The text starts where the first argument's first non-blank character is, the way a
    // program started from a single command string sees it.
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

CommandLineRequest ClassifyCommandLine(const std::string& text)
{
    if (text == "--help") {
        return CommandLineRequest::kHelp;
    }
    if (text == "--version") {
        return CommandLineRequest::kVersion;
    }
    return CommandLineRequest::kRun;
}

std::vector<std::string> CommandLinePaths(int argc, const char* const* argv, const std::string& text)
{
    struct stat status {};
    if (text.empty()) {
        return {};
    }
    // With argv "prog", "my", "a.kvr" the text is "my a.kvr": one path when that exists, otherwise
    // two.
    if (argc <= 2 || stat(text.c_str(), &status) == 0) {
        return {text};
    }
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        // Empty arguments name no recording and are skipped.
        if (argv[i] != nullptr && argv[i][0] != '\0') {
            paths.emplace_back(argv[i]);
        }
    }
    return paths;
}
