// kvrtool's command line: the usage, the version and the dispatch to each command.
#include <cstdio>
#include <cstring>

#include "tools/Commands.h"

namespace {

// The usage text goes to standard error with a status of 2 when the command line is wrong, and to
// standard output with 0 when help is asked for.
const char kUsage[] =
    "usage: kvrtool COMMAND [ARGS...]\n"
    "\n"
    "Commands for recordings (a media file NAME.kvr with its index NAME.idx beside it); info,\n"
    "play, export, events, motion and storyboard also take a folder (every .kvr directly in it)\n"
    "or several recordings, read as one set in the order of time:\n"
    "  info RECORDING.kvr...|FOLDER [--json]\n"
    "                                    channels, record counts, codecs and dates\n"
    "  play RECORDING.kvr...|FOLDER [--speed 1-5] [--backward] [--decode [--threads N]] [--json]\n"
    "                                    plays the recording without a window and counts\n"
    "                                    the packets delivered to each channel (and the\n"
    "                                    frames its decoder makes of them)\n"
    "  frame RECORDING.kvr --record N --out FILE.bmp\n"
    "                                    decodes the picture of one video record as the\n"
    "                                    player would show it\n"
    "  sample OUT.kvr [--channels N] [--seconds S] [--fps F]\n"
    "                                    writes a sample recording\n"
    "  synth OUT.kvr [OPTIONS]           writes a recording with real coded video and audio\n"
    "  audio RECORDING.kvr --channel N [--track T] [--format device|mono] --out FILE.wav\n"
    "                                    decodes one channel's audio into a WAV file\n"
    "  export RECORDING.kvr...|FOLDER --channel N [RANGE] [--audio] --out FILE.mkv|FILE.mp4\n"
    "                                    copies a channel's coded video, and its audio, into\n"
    "                                    a file any player opens, with a chain-of-custody\n"
    "                                    sidecar FILE.json\n"
    "  events RECORDING.kvr...|FOLDER [--channel N] [--from TIME] [--to TIME] [--json | --csv]\n"
    "                                    lists the events the views draw over the pictures,\n"
    "                                    each with its channel, times and records\n"
    "  motion RECORDING.kvr...|FOLDER --channel N [--region X,Y,W,H]... [--sensitivity 1-10]\n"
    "                                    lists when something moved in a region of a camera's\n"
    "                                    picture, from its motion index (kept in the cache)\n"
    "  storyboard RECORDING.kvr...|FOLDER --channel N [--tiles N] [--width PX] --out FILE.png\n"
    "                                    draws a contact sheet of a camera's key frames spread\n"
    "                                    evenly over a range of time, as a PNG or a JPEG\n"
    "  case CASE.kvrcase COMMAND [ARGS...]\n"
    "                                    keeps a review's case file: new RECORDING.kvr...|FOLDER,\n"
    "                                    bookmark add|list|remove, log, report --out FILE.html,\n"
    "                                    verify (the recordings hashed, every action in a\n"
    "                                    chained log)\n"
    "\n"    "'kvrtool COMMAND --help' describes one command; 'kvrtool --version' prints the version.\n"
    "Exit status: 0 success, 1 the recording cannot be used, 2 a wrong command line.\n";

// run carries out a command and check only validates its arguments. Both receive argc and argv
// shifted by one, so argv[0] is the command name.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    int (*check)(int argc, char** argv);
};

// Names are matched exactly and in table order; the first match wins.
const Command kCommands[] = {
    {"info", RunInfoCommand, CheckInfoArguments},
    {"play", RunPlayCommand, CheckPlayArguments},
    {"sample", RunSampleCommand, CheckSampleArguments},
    {"synth", RunSynthCommand, CheckSynthArguments},
    {"frame", RunFrameCommand, CheckFrameArguments},
    {"audio", RunAudioCommand, CheckAudioArguments},
    {"export", RunExportCommand, CheckExportArguments},
    {"events", RunEventsCommand, CheckEventsArguments},
    {"motion", RunMotionCommand, CheckMotionArguments},
    {"storyboard", RunStoryboardCommand, CheckStoryboardArguments},
    {"case", RunCaseCommand, CheckCaseArguments},
};

}  // namespace

int RunKvrtool(int argc, char** argv, ToolAction action)
{
    // With no command the usage is printed as an error, with the status of a wrong command line.
    if (argc < 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    // The help and version forms are tested before the table, so no command of that name could be
    // reached.
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "help") == 0) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (strcmp(argv[1], "--version") == 0) {
        printf("kvrtool %s\n", KVRTOOL_VERSION);
        return 0;
    }
    for (const Command& command : kCommands) {
        if (strcmp(argv[1], command.name) == 0) {
            // action chooses between running the command and only checking its arguments; each
            // command's own status is returned unchanged.
            return action == ToolAction::kRun ? command.run(argc - 1, argv + 1) : command.check(argc - 1, argv + 1);
        }
    }
    // An unknown name is echoed, then followed by the full usage, and gets status 2.
    fprintf(stderr, "kvrtool: unknown command '%s'\n\n%s", argv[1], kUsage);
    return 2;
}
