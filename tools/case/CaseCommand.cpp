// kvrtool case: a case file kept beside a review of a recording. Makes it with the recordings
// hashed, adds, lists and removes bookmarks, prints the log, writes the report and verifies that
// what the case names is as it was.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "case/CaseFile.h"
#include "case/CaseVerify.h"
#include "export/ExportOutputs.h"
#include "export/Sha256.h"
#include "recording/IndexPath.h"
#include "recording/RecordingIdentity.h"
#include "recording/RecordingSet.h"
#include "report/CaseReport.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/ToolArguments.h"
#include "tools/ToolRecording.h"
#include "tools/case/CaseListing.h"

namespace {

// The help text, shown for --help and with the errors of a wrong command line.
const char kCaseUsage[] =
    "usage: kvrtool case CASE.kvrcase COMMAND [ARGS...]\n"
    "\n"
    "Keeps what one review of a recording found and made in a case file: the recordings with\n"
    "their sizes and SHA-256, bookmarks, the reports made, and a log of every action in which\n"
    "each entry carries the SHA-256 of the one before, so that a change made outside shows.\n"
    "\n"
    "  new RECORDING.kvr...|FOLDER [--title T] [--examiner E] [--reference R]\n"
    "                  makes the case for the recordings (never over an existing file), each\n"
    "                  media file and index hashed\n"
    "  bookmark add --from TIME [--to TIME] [--channel N]... --title T [--note TEXT] [--tag T]...\n"
    "                  adds a bookmark, an instant or a range, of the cameras given (every\n"
    "                  camera unless --channel is given), and prints its id\n"
    "  bookmark list [--json]\n"
    "                  the bookmarks in order of time\n"
    "  bookmark remove ID\n"
    "                  removes a bookmark (the log keeps that it was there)\n"
    "  log [--json]    every action in order, with when and who; an entry whose chain does\n"
    "                  not hold is marked\n"
    "  report --out FILE.html|FILE.pdf\n"
    "                  writes the case's report, with a picture of each bookmark's cameras\n"
    "                  (kept in FILE-pictures/ beside it), and names it in the case\n"
    "  verify          hashes every recording and file the case names again and checks the\n"
    "                  log's chain; exit status 1 naming each that differs\n"
    "\n"
    "TIME is a date and time as the captions show it (Mar 05,2010 14:07:40.000), as\n"
    "2010-03-05 14:07:40 or as 2010-03-05T14:07:40.250Z (UTC). --channel N names channel N as\n"
    "'kvrtool info' lists them (Camera N + 1).\n"
    "\n"
    "The recordings are only read. A case file that is damaged, another program's or made by a\n"
    "newer version is refused and left as it is. Exit status: 0 success, 1 the case or a\n"
    "recording cannot be used (or, for verify, differs), 2 a wrong command line.\n";

// Listed in messages when the command after the case file is unknown or absent.
const char kCommandNames[] = "new, bookmark add, bookmark list, bookmark remove, log, report or verify";

// One set of options for every command; only the fields of the command given are filled. After
// parsing, a bookmark id of 0 or less and a negative first time read as not given, and a negative
// last time as an instant with no range end.
struct CaseOptions {
    std::string casePath;
    std::string command;      // "new", "bookmark add", ...: as messages name it after "kvrtool case"
    std::vector<std::string> paths;
    CaseInfo info;
    CaseBookmark bookmark{0, -1, -1, {}, "", "", {}};   // no --from yet
    bool json = false;
    std::string outPath;
};

// Help is recognised both before and after the case file.
bool IsHelp(const char* word)
{
    return strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0;
}

// The option taker of one command: the options it takes, and nothing else.
int TakeCaseOption(const char* name, const char* value, CaseOptions* options)
{
    const std::string& command = options->command;
    if (command == "new") {
        // Matches the name against the three text options, and takes the value into the field
        // paired with it.
        for (const auto& [option, text] : {std::pair{"--title", &options->info.title},
                                           std::pair{"--examiner", &options->info.examiner},
                                           std::pair{"--reference", &options->info.reference}}) {
            if (strcmp(name, option) == 0) {
                return TakeText(value, text);
            }
        }
    } else if (command == "bookmark add") {
        CaseBookmark& bookmark = options->bookmark;
        if (strcmp(name, "--from") == 0) {
            return TakeTime(value, &bookmark.first);
        }
        if (strcmp(name, "--to") == 0) {
            return TakeTime(value, &bookmark.last);
        }
        if (strcmp(name, "--channel") == 0) {
            // Each --channel adds one channel, so repeats stay as given; a value that fails to
            // parse adds nothing, and its result is returned as it is.
            int32_t channel = -1;
            const int taken = TakeInteger(value, 0, INT32_MAX, &channel);
            if (taken > 0) {
                bookmark.channels.push_back(channel);
            }
            return taken;
        }
        if (strcmp(name, "--title") == 0) {
            return TakeText(value, &bookmark.title);
        }
        if (strcmp(name, "--note") == 0) {
            return TakeText(value, &bookmark.note);
        }
        if (strcmp(name, "--tag") == 0) {
            std::string tag;
            const int taken = TakeText(value, &tag);
            // A tag with a line break is refused here; kOptionReported tells the walk the message
            // is already written.
            if (taken > 0 && tag.find('\n') != std::string::npos) {
                fprintf(stderr, "kvrtool case bookmark add: a --tag is one line\n");
                return kOptionReported;
            }
            if (taken > 0) {
                bookmark.tags.push_back(tag);
            }
            return taken;
        }
    } else if (command == "bookmark list" || command == "log") {
        return TakeFlag(name, {{"--json", &options->json}});
    } else if (command == "report" && strcmp(name, "--out") == 0) {
        return TakeText(value, &options->outPath);
    }
    return kOptionUnknown;
}

// The command's name from the words after the case file, and how many words it took: 0 when
// there is none it knows.
int CommandWords(int argc, char** argv, std::string* command)
{
    // argv[1] is the case file, so the command starts at argv[2]. For example, "x.kvrcase bookmark
    // list --json" gives "bookmark list" and 2 words, while "bookmark" alone or "bookmark edit"
    // gives 0.
    const std::string first = argc > 2 ? argv[2] : "";
    if (first == "new" || first == "log" || first == "report" || first == "verify") {
        *command = first;
        return 1;
    }
    const std::string second = argc > 3 ? argv[3] : "";
    if (first == "bookmark" && (second == "add" || second == "list" || second == "remove")) {
        *command = first + " " + second;
        return 2;
    }
    return 0;
}

// -1 when the command line is complete, else the exit status.
int ParseCaseOptions(int argc, char** argv, CaseOptions* options)
{
    // Not even a case file: the usage goes to standard error, with exit status 2.
    if (argc < 2) {
        fputs(kCaseUsage, stderr);
        return 2;
    }
    if (IsHelp(argv[1])) {
        fputs(kCaseUsage, stdout);
        return 0;
    }
    // A first word that is empty or starts with '-' is not taken as the case file, so an option
    // can never become its path.
    if (argv[1][0] == '-' || argv[1][0] == '\0') {
        fprintf(stderr, "kvrtool case: the case file comes first; not '%s'\n%s", argv[1], kCaseUsage);
        return 2;
    }
    options->casePath = argv[1];
    const int words = CommandWords(argc, argv, &options->command);
    if (words == 0) {
        if (argc > 2 && IsHelp(argv[2])) {
            fputs(kCaseUsage, stdout);
            return 0;
        }
        if (argc > 2) {
            // Echoes the unknown command; a second word is shown only after "bookmark", for
            // example "bookmark edit".
            fprintf(stderr, "kvrtool case: unknown command '%s%s%s'; it is one of %s\n", argv[2], argc > 3 ? " " : "",
                    argc > 3 && strcmp(argv[2], "bookmark") == 0 ? argv[3] : "", kCommandNames);
        } else {
            fprintf(stderr, "kvrtool case: a command is required after the case file: %s\n", kCommandNames);
        }
        return 2;
    }
    // The command's own word stands as the walk's argv[0].
    const int first = 1 + words;
    // Messages read "kvrtool case bookmark add: ...".
    const std::string label = "case " + options->command;
    const OptionTaker take = [options](const char* name, const char* value) {
        return TakeCaseOption(name, value, options);
    };
    int walked = -1;
    // new takes one or more recording paths or folders. The other commands take at most one plain
    // word, collected into word.
    if (options->command == "new") {
        walked = WalkRecordingArguments(argc - first, argv + first, label.c_str(), kCaseUsage, &options->paths, take);
    } else {
        std::string word;
        walked = WalkArguments(argc - first, argv + first, label.c_str(), kCaseUsage, &word, take);
        // The plain word of bookmark remove is the bookmark's id. When no word is given the id
        // stays 0, and the check below reports it as missing.
        if (walked < 0 && options->command == "bookmark remove") {
            int32_t id = 0;
            if (!word.empty() && !ParseIntegerArgument(word.c_str(), 1, INT32_MAX, &id)) {
                fprintf(stderr, "kvrtool %s: a bookmark's id is a whole number from 1; not '%s'\n", label.c_str(),
                        word.c_str());
                return 2;
            }
            options->bookmark.id = id;
        } else if (walked < 0 && !word.empty()) {
            fprintf(stderr, "kvrtool %s: bad argument '%s'\n%s", label.c_str(), word.c_str(), kCaseUsage);
            return 2;
        }
    }
    if (walked >= 0) {
        return walked;
    }
    const CaseBookmark& bookmark = options->bookmark;
    // list, log and verify require nothing, and get -1.
    const int missing =
        options->command == "new" ? RequireArguments(2, label.c_str(), kCaseUsage, {{"a recording or folder", !options->paths.empty()}})
        : options->command == "bookmark add"
            ? RequireArguments(2, label.c_str(), kCaseUsage, {{"--from", bookmark.first >= 0}, {"--title", !bookmark.title.empty()}})
        : options->command == "bookmark remove" ? RequireArguments(2, label.c_str(), kCaseUsage, {{"a bookmark's id", bookmark.id > 0}})
        : options->command == "report" ? RequireArguments(2, label.c_str(), kCaseUsage, {{"--out", !options->outPath.empty()}})
                                       : -1;
    if (missing >= 0) {
        return missing;
    }
    // Checked only when --to was given; a range whose end equals its start is accepted.
    if (bookmark.last >= 0 && bookmark.last < bookmark.first) {
        fprintf(stderr, "kvrtool %s: the range ends before it begins\n", label.c_str());
        return 2;
    }
    if (options->command == "report" && !HasExtension(options->outPath, ".html") &&
        !HasExtension(options->outPath, ".pdf")) {
        fprintf(stderr, "kvrtool case report: --out must end in .html or .pdf; not '%s'\n", options->outPath.c_str());
        return 2;
    }
    return -1;
}

// 0 with the case open, or 1 after its refusal.
int OpenCase(CaseFile& file, const std::string& path, bool writable)
{
    if (file.Open(path, writable) == kCaseOk) {
        return 0;
    }
    fprintf(stderr, "kvrtool: %s\n", file.Problem().c_str());
    return 1;
}

// 0, or 1 after naming the case and what failed.
int Done(const CaseFile& file, int32_t result, const char* doing)
{
    if (result == kCaseOk) {
        return 0;
    }
    const char* why = result == kCaseDamaged ? "it is damaged" : result == kCaseReadOnly ? "it is opened for reading"
                                                                                        : "the database refused";
    fprintf(stderr, "kvrtool: %s: %s failed: %s\n", file.Path().c_str(), doing, why);
    return 1;
}

// Names each recording the set left out, with the set's reason; the other recordings go on.
void WarnOfLeftOut(const std::vector<SetProblem>& problems)
{
    for (const SetProblem& problem : problems) {
        fprintf(stderr, "kvrtool: warning: %s: %s; left out\n", problem.path.c_str(), problem.reason.c_str());
    }
}

// Everything that can fail is done before the case file is created: the existing-file check,
// opening the set, the identity, and hashing every file. Only adding the sources can fail after
// the file exists, and then it is deleted.
int RunNew(const CaseOptions& options)
{
    // Any existing file at the path, not only a case file, stops new.
    if (access(options.casePath.c_str(), F_OK) == 0) {
        fprintf(stderr, "kvrtool: %s is there already, and a case is never made over a file.\n",
                options.casePath.c_str());
        return 1;
    }
    RecordingSet set;
    // A non-zero result means no recording could be opened; the reasons are still listed before
    // the refusal.
    if (OpenSetArguments(options.paths, &set, nullptr) != 0) {
        WarnOfLeftOut(set.problems);
        fprintf(stderr, "kvrtool: no recording can be opened; no case made\n");
        return 1;
    }
    WarnOfLeftOut(set.problems);
    // One recording named alone is known by its own identity, as the player knows it.
    const bool lone = options.paths.size() == 1 && !IsSetFolder(options.paths.front()) && set.parts.size() == 1;
    CaseInfo info = options.info;
    // Stored as seconds since the epoch.
    info.created = static_cast<int64_t>(time(nullptr));
    const int32_t identified = lone ? RecordingIdentity(set.parts[0].mediaPath, set.parts[0].indexPath, &info.identity)
                                    : RecordingSetIdentity(set, &info.identity);
    if (identified != 0) {
        fprintf(stderr, "kvrtool: %s: the recordings cannot be read whole; no case made\n", set.name.c_str());
        return 1;
    }
    std::vector<CaseSource> sources;
    for (const SetPart& part : set.parts) {
        // Each recording gives two sources, its media file and its index, so 3 recordings print "6
        // files hashed".
        for (const std::string& path : {part.mediaPath, part.indexPath}) {
            CaseSource source;
            // The case keeps the absolute path of each file, so later commands do not depend on
            // the directory the tool is run from.
            source.path = AbsolutePath(path);
            if (Sha256OfFile(path, &source.sha256, &source.size) != 0) {
                fprintf(stderr, "kvrtool: %s: cannot be read: %s; no case made\n", path.c_str(), strerror(errno));
                return 1;
            }
            sources.push_back(source);
        }
    }
    CaseFile file;
    if (file.Create(options.casePath, info) != kCaseOk) {
        fprintf(stderr, "kvrtool: %s\n", file.Problem().c_str());
        return 1;
    }
    for (const CaseSource& source : sources) {
        if (Done(file, file.AddSource(source), "adding a recording") != 0) {
            // Half a case names fewer recordings than it is about: none is left.
            file.Close();
            unlink(options.casePath.c_str());
            return 1;
        }
    }
    printf("made %s: %zu recording%s, %zu files hashed\n", options.casePath.c_str(), set.parts.size(),
           set.parts.size() == 1 ? "" : "s", sources.size());
    return 0;
}

// Adds to a copy, because AddBookmark assigns the id, which is the only thing written to standard
// output.
int RunBookmarkAdd(const CaseOptions& options)
{
    CaseFile file;
    if (OpenCase(file, options.casePath, true) != 0) {
        return 1;
    }
    CaseBookmark bookmark = options.bookmark;
    if (Done(file, file.AddBookmark(&bookmark), "adding the bookmark") != 0) {
        return 1;
    }
    printf("%lld\n", static_cast<long long>(bookmark.id));
    return 0;
}

// Read-only. The bookmarks are printed as JSON with --json, else as lines.
int RunBookmarkList(const CaseOptions& options)
{
    CaseFile file;
    std::vector<CaseBookmark> bookmarks;
    if (OpenCase(file, options.casePath, false) != 0 ||
        Done(file, file.Bookmarks(&bookmarks), "reading the bookmarks") != 0) {
        return 1;
    }
    fputs((options.json ? BookmarksJson(bookmarks) : BookmarkLines(bookmarks)).c_str(), stdout);
    return 0;
}

int RunBookmarkRemove(const CaseOptions& options)
{
    CaseFile file;
    if (OpenCase(file, options.casePath, true) != 0) {
        return 1;
    }
    // kCaseNotFound gets its own message naming the id; any other failure goes through Done.
    const int32_t removed = file.RemoveBookmark(options.bookmark.id);
    if (removed == kCaseNotFound) {
        fprintf(stderr, "kvrtool: %s: no bookmark %lld\n", options.casePath.c_str(),
                static_cast<long long>(options.bookmark.id));
        return 1;
    }
    if (Done(file, removed, "removing the bookmark") != 0) {
        return 1;
    }
    printf("removed bookmark %lld\n", static_cast<long long>(options.bookmark.id));
    return 0;
}

// The ids CheckChain finds broken are passed to the formatters, which mark those entries.
int RunLog(const CaseOptions& options)
{
    CaseFile file;
    std::vector<CaseLogEntry> entries;
    std::vector<int64_t> broken;
    if (OpenCase(file, options.casePath, false) != 0 || Done(file, file.Entries(&entries), "reading the log") != 0 ||
        Done(file, file.CheckChain(&broken), "checking the log") != 0) {
        return 1;
    }
    fputs((options.json ? LogJson(entries, broken) : LogLines(entries, broken)).c_str(), stdout);
    return 0;
}

// The media files among the case's sources: those whose index is a source as well.
std::vector<std::string> MediaSources(const std::vector<CaseSource>& sources)
{
    std::vector<std::string> media;
    for (const CaseSource& source : sources) {
        const std::string index = IndexPathFor(source.path);
        if (index != source.path && std::any_of(sources.begin(), sources.end(),
                                                [&index](const CaseSource& other) { return other.path == index; })) {
            media.push_back(source.path);
        }
    }
    return media;
}

int RunReport(const CaseOptions& options)
{
    CaseFile file;
    std::vector<CaseSource> sources;
    if (OpenCase(file, options.casePath, true) != 0 || Done(file, file.Sources(&sources), "reading the recordings") != 0) {
        return 1;
    }
    // The output is compared with every recording's files before the set is built or anything is
    // written.
    const std::vector<std::string> media = MediaSources(sources);
    for (const std::string& path : media) {
        if (OutputIsRecordingFile(options.outPath, path)) {
            return 1;
        }
    }
    RecordingSet set;
    // No media pair among the sources, or a set that cannot be built, ends with the left-out
    // reasons and exit status 1.
    if (media.empty() || BuildRecordingSet(media, SetNameFor(media), &set) != 0) {
        WarnOfLeftOut(set.problems);
        fprintf(stderr, "kvrtool: %s: none of its recordings can be opened; no report written\n",
                options.casePath.c_str());
        return 1;
    }
    WarnOfLeftOut(set.problems);
    std::string problem;
    // The writer may leave problem empty, in which case a general reason is printed.
    if (WriteCaseReport(file, set, options.outPath, &problem) != kReportOk) {
        fprintf(stderr, "kvrtool: %s: %s\n", options.outPath.c_str(),
                problem.empty() ? "the report cannot be written" : problem.c_str());
        return 1;
    }
    printf("wrote %s\n", options.outPath.c_str());
    return 0;
}

// VerifyCase gathers the differences. Sources, outputs and log entries are read only for the
// counts in the success line.
int RunVerify(const CaseOptions& options)
{
    CaseFile file;
    std::vector<CaseDifference> differences;
    std::vector<CaseSource> sources;
    std::vector<CaseOutput> outputs;
    std::vector<CaseLogEntry> entries;
    if (OpenCase(file, options.casePath, false) != 0 ||
        Done(file, VerifyCase(file, &differences), "verifying") != 0 ||
        Done(file, file.Sources(&sources), "reading the recordings") != 0 ||
        Done(file, file.Outputs(&outputs), "reading the files made") != 0 ||
        Done(file, file.Entries(&entries), "reading the log") != 0) {
        return 1;
    }
    for (const CaseDifference& difference : differences) {
        // A difference with a log entry number concerns the log's chain; any other names a file by
        // path.
        if (difference.logEntry != 0) {
            printf("log entry %lld: %s\n", static_cast<long long>(difference.logEntry), difference.reason.c_str());
        } else {
            printf("%s: %s\n", difference.path.c_str(), difference.reason.c_str());
        }
    }
    // Each difference is printed on standard output, while the count goes to standard error, with
    // exit status 1.
    if (!differences.empty()) {
        fprintf(stderr, "kvrtool: %s: %zu difference%s from what the case holds\n", options.casePath.c_str(),
                differences.size(), differences.size() == 1 ? "" : "s");
        return 1;
    }
    printf("verified %s: %zu recording files, %zu files made and %zu log entries as they were\n",
           options.casePath.c_str(), sources.size(), outputs.size(), entries.size());
    return 0;
}

}  // namespace

// Parses only, without opening the case: -1 when the command line is complete, else its exit
// status.
int CheckCaseArguments(int argc, char** argv)
{
    CaseOptions options;
    return ParseCaseOptions(argc, argv, &options);
}

int RunCaseCommand(int argc, char** argv)
{
    CaseOptions options;
    const int parsed = ParseCaseOptions(argc, argv, &options);
    if (parsed >= 0) {
        return parsed;
    }
    TavSetReportStream(stderr);   // standard output tells what was done, and nothing else
    const std::string& command = options.command;
    // The parse accepts only these seven commands, so whatever is left here is verify.
    return command == "new"               ? RunNew(options)
           : command == "bookmark add"    ? RunBookmarkAdd(options)
           : command == "bookmark list"   ? RunBookmarkList(options)
           : command == "bookmark remove" ? RunBookmarkRemove(options)
           : command == "log"             ? RunLog(options)
           : command == "report"          ? RunReport(options)
                                          : RunVerify(options);
}
