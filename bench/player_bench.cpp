// The whole player, offscreen, with its views laid out at 1280 x 960, on a 16-channel D1 H.264
// recording (and at Fastest a four-camera one of mixed codecs and sizes): at Fastest, the frames
// decoded and the repaints of each view per second, the CPU of the threads and the resident
// memory, against headless `kvrtool play --decode` of the same recording; at Normal, recording
// seconds played per wall second and the pictures views gave up (nine full-HD cameras too); at
// 16x and 64x, the pace against the factor and how often each view's picture changes, and an hour
// swept at 64x; reverse play at Normal; seeks while the position slider is dragged (every view to
// the key frame of its instant): seeks a second and the delay from a slider move to its picture,
// on one channel and on sixteen; and the synchronised seek on release: every view's first new
// picture, then its exact picture of the instant.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "app/CKvrPlayerDlg.h"
#include "app/MotionController.h"
#include "app/PictureSupply.h"
#include "app/StoryboardController.h"
#include "app/TimelineController.h"
#include "bench/BenchRecording.h"
#include "playback/PaceClock.h"
#include "playback/PlaybackEngine.h"
#include "playback/PlayerSession.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "playback/WorkerPause.h"
#include "recording/IndexPath.h"
#include "recording/RecordTimes.h"
#include "recording/RecordingWriter.h"
#include "ui/views/CCamera.h"
#include "video/JpegEncoder.h"
#include "video/StreamEncoder.h"
#include "video/TestPattern.h"

namespace {

constexpr uint32_t kWidth = 704;
constexpr uint32_t kHeight = 480;
constexpr uint32_t kFps = 25;
constexpr uint32_t kKeyInterval = 25;
constexpr int kChannels = 16;

// Counts the paints of every widget it watches.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int64_t paints = 0;
};

// The first picture's time, 2010-03-05 14:07:09 UTC, in caption hundredths.
constexpr int64_t kFirstInstant = 1267798029LL * 100;

// The caption time of picture `frame`, at 25 a second.
int64_t FrameInstant(int64_t frame)
{
    return kFirstInstant + frame * (100 / kFps);
}

// Stamps a packet as picture `frame`: its time, and the header's clock fields saying the same
// (pacing reads them).
void StampFrame(uint32_t frame, PacketSpec* spec)
{
    const uint32_t second = 9 + frame / kFps;
    spec->time = 1267798029 + frame / kFps;
    spec->hundredths = static_cast<uint8_t>(frame % kFps * (100 / kFps));
    spec->year = 2010;
    spec->month = 3;
    spec->day = 5;
    spec->hour = static_cast<uint8_t>(14 + (7 + second / 60) / 60);
    spec->minute = static_cast<uint8_t>((7 + second / 60) % 60);
    spec->second = static_cast<uint8_t>(second % 60);
}

using DrawPicture = void (*)(uint8_t* bgr, uint32_t width, uint32_t height, uint32_t frame);

void DrawPattern(uint8_t* bgr, uint32_t width, uint32_t height, uint32_t frame)
{
    DrawTestPattern(bgr, width, height, frame, 3);
}

// A still grey picture with a white square sweeping across it: key frames of a few hundred bytes
// and the pictures between them of tens, so an hour of sixteen cameras stays small on disk. They
// decode faster than a real camera's: the figures measured on them are reading and pacing more
// than decoding.
void DrawQuietPicture(uint8_t* bgr, uint32_t width, uint32_t height, uint32_t frame)
{
    constexpr uint32_t kSide = 32;
    std::fill(bgr, bgr + static_cast<size_t>(width) * height * 3, uint8_t{96});
    const uint32_t left = frame * 16 % (width - kSide);
    for (uint32_t y = (height - kSide) / 2; y < (height + kSide) / 2; ++y) {
        uint8_t* row = bgr + (static_cast<size_t>(y) * width + left) * 3;
        std::fill(row, row + kSide * 3, uint8_t{240});
    }
}

// `frames` pictures of one camera at 25 a second: an H.264 or MPEG-4 stream, or JPEG pictures.
std::vector<PacketSpec> EncodeStream(uint32_t frames, VideoCodecId codec = kVideoCodecH264, uint32_t width = kWidth,
                                     uint32_t height = kHeight, DrawPicture draw = DrawPattern)
{
    StreamEncoder encoder;
    if (codec != kVideoCodecJpeg && encoder.Open(codec, width, height, kFps, kKeyInterval) != 0) {
        fprintf(stderr, "cannot open the encoder\n");
        exit(1);
    }
    std::vector<uint8_t> picture(width * height * 3);
    std::vector<PacketSpec> specs;
    uint8_t sequence = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        draw(picture.data(), width, height, i);
        PacketSpec spec;
        StampFrame(i, &spec);
        if (codec == kVideoCodecJpeg) {
            std::vector<uint8_t> jpeg;
            EncodeJpeg(picture.data(), width, height, 80, false, &jpeg);
            specs.push_back(MakeJpegPacketSpec(spec, jpeg));
            continue;
        }
        spec.type = codec == kVideoCodecH264 ? 0x45 : 0x44;
        bool key = false;
        encoder.Encode(picture.data(), &spec.payload, &key);
        sequence = key ? 0 : static_cast<uint8_t>(sequence + 1);
        spec.sequence = sequence;
        specs.push_back(spec);
    }
    return specs;
}

// Four cameras of different codecs and sizes, frame after frame.
void WriteMixedRecording(const std::string& media, uint32_t frames)
{
    const std::vector<std::vector<PacketSpec>> streams = {
        EncodeStream(frames, kVideoCodecH264, kWidth, kHeight), EncodeStream(frames, kVideoCodecMpeg4, kWidth, kHeight),
        EncodeStream(frames, kVideoCodecJpeg, 352, 240), EncodeStream(frames, kVideoCodecH264, 352, 288)};
    RecordingWriter writer;
    writer.Create(media, media.substr(0, media.size() - 3) + "idx");
    for (uint32_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < streams.size(); ++c) {
            PacketSpec spec = streams[c][i];
            spec.channel = static_cast<uint16_t>(c + 1);
            writer.WritePacket(spec);
        }
    }
    if (writer.Close() != 0) {
        fprintf(stderr, "cannot write %s\n", media.c_str());
        exit(1);
    }
}

// `channels` cameras showing `stream` (whole key-frame groups of H.264 or MPEG-4) over `frames`
// pictures, 0 for the stream once: a longer recording repeats the stream, each picture stamped at
// its own time, so an hour costs one short encode.
void WriteRecording(const std::string& media, const std::vector<PacketSpec>& stream, int channels, uint32_t frames = 0)
{
    RecordingWriter writer;
    writer.Create(media, media.substr(0, media.size() - 3) + "idx");
    const uint32_t count = frames > 0 ? frames : static_cast<uint32_t>(stream.size());
    for (uint32_t i = 0; i < count; ++i) {
        PacketSpec spec = stream[i % stream.size()];
        StampFrame(i, &spec);
        for (int c = 0; c < channels; ++c) {
            spec.unit = static_cast<uint16_t>(c / 4);
            spec.channel = static_cast<uint16_t>(c % 4 + 1);
            writer.WritePacket(spec);
        }
    }
    if (writer.Close() != 0) {
        fprintf(stderr, "cannot write %s\n", media.c_str());
        exit(1);
    }
}

// An hour of sixteen D1 cameras of quiet pictures, some 150 MB: ten seconds encoded once and
// repeated. Its path.
std::string WriteQuietHour(const std::string& directory)
{
    const std::string media = directory + "/player16-hour.kvr";
    WriteRecording(media, EncodeStream(10 * kFps, kVideoCodecH264, kWidth, kHeight, DrawQuietPicture), kChannels,
                   3600 * kFps);
    return media;
}

// The media file's size in megabytes.
double MegabytesOf(const std::string& media)
{
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(media, error);
    return error ? 0.0 : bytes / 1e6;
}

// CPU seconds of each thread of the process, by thread id.
std::vector<std::pair<long, double>> ThreadCpuSeconds()
{
    std::vector<std::pair<long, double>> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return threads;
    }
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const size_t close = text.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double user = 0;
        double system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) {
                user = std::stod(field);
            } else if (i == 15) {
                system = std::stod(field);
            }
        }
        threads.emplace_back(std::strtol(entry->d_name, nullptr, 10), (user + system) / ticks);
    }
    closedir(tasks);
    return threads;
}

double CpuOf(const std::vector<std::pair<long, double>>& threads, long id)
{
    for (const auto& [thread, seconds] : threads) {
        if (thread == id) {
            return seconds;
        }
    }
    return 0;
}

// Runs the user-interface thread's event loop, as the program does, until `done` holds; asks it
// every `intervalMs`.
template <typename Done>
bool RunUntil(Done done, int timeoutMs, int intervalMs = 1)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        met = done();
        if (met || clock.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    poll.start(intervalMs);
    loop.exec();
    return met;
}

struct Player {
    Player()
    {
        dlg.Create();
        dlg.resize(1290, 1050);   // the grid gets 1280 x 960
        dlg.show();
        QApplication::processEvents();
    }
    ~Player() { dlg.done(0); }
    QelSmartHandler* Handler() const { return dlg.Session()->Engine()->smartHandler; }
    QelSmartControlThread* Control() const { return dlg.Session()->Engine()->controlThread; }
    CKvrPlayerDlg dlg;
};

// What the views showed while playing on, sampled from the user-interface thread every 10 ms as a
// window's own timer would see it. A view's picture changing between two samples counts once, so
// rates above half the sampling rate read low.
struct PlaySamples {
    int32_t samples = 0;
    // The first sample with an instant and the last while playing: wall seconds and instants.
    double firstSecond = -1;
    int64_t firstInstant = -1;
    double lastSecond = -1;
    int64_t lastInstant = -1;
    double endSecond = -1;          // when the worker was found paused (the end of the recording)
    std::vector<int32_t> records;   // per view: the record shown at the last sample
    std::vector<int64_t> changes;   // per view: the samples that found a new one
    int32_t mostKeyOnly = 0;        // keyFrameOnlyViews: the most at once, and at the last sample playing
    int32_t lastKeyOnly = 0;
    long peakKilobytes = 0;

    void Add(const PlayerState& state, double second)
    {
        ++samples;
        peakKilobytes = std::max(peakKilobytes, ResidentKilobytes());
        if (!state.playing || state.instant < 0) {
            return;
        }
        if (firstSecond < 0) {
            firstSecond = second;
            firstInstant = state.instant;
            records.assign(state.views.size(), -1);
            changes.assign(state.views.size(), 0);
        }
        lastSecond = second;
        lastInstant = state.instant;
        for (size_t i = 0; i < state.views.size() && i < records.size(); ++i) {
            changes[i] += state.views[i].record != records[i] && records[i] >= 0;
            records[i] = state.views[i].record;
        }
        mostKeyOnly = std::max(mostKeyOnly, state.keyFrameOnlyViews);
        lastKeyOnly = state.keyFrameOnlyViews;
    }
    double Seconds() const { return lastSecond - firstSecond; }
    // Recording seconds a wall second, either way.
    double Pace() const
    {
        return Seconds() > 0 ? static_cast<double>(std::llabs(lastInstant - firstInstant)) / 100.0 / Seconds() : 0.0;
    }
    int64_t FewestChanges() const { return changes.empty() ? 0 : *std::min_element(changes.begin(), changes.end()); }
    int64_t MostChanges() const { return changes.empty() ? 0 : *std::max_element(changes.begin(), changes.end()); }
    double PerSecond(int64_t count) const { return Seconds() > 0 ? count / Seconds() : 0.0; }
    double SampleRate() const { return endSecond > 0 ? samples / endSecond : 0.0; }
};

// Samples playback until the worker pauses after `pausesBefore` (the recording has ended) or
// `limitMs` have passed.
PlaySamples SamplePlay(const Player& player, uint32_t pausesBefore, int limitMs)
{
    PlaySamples samples;
    QElapsedTimer clock;
    clock.start();
    RunUntil(
        [&] {
            samples.Add(player.dlg.Session()->State(), clock.nsecsElapsed() / 1e9);
            return WaitForWorkerPause(*player.Control(), pausesBefore, 0) != kWorkerStillBusy;
        },
        limitMs, 10);
    samples.endSecond = clock.nsecsElapsed() / 1e9;
    return samples;
}

// Pauses playback and waits until the worker sits paused, so that a wait for a later pause is
// not met by this one.
void PauseAndWait(Player& player)
{
    const uint32_t pauses = player.Control()->workerPauses.load();
    player.dlg.OnButtonPause();
    if (!RunUntil([&] { return WaitForWorkerPause(*player.Control(), pauses, 0) != kWorkerStillBusy; }, 5000)) {
        fprintf(stderr, "playback did not pause\n");
        exit(1);
    }
}

// Whether every view shows a picture other than the one it showed `before`.
bool EveryViewMoved(const std::vector<ViewState>& views, const std::vector<ViewState>& before)
{
    for (size_t i = 0; i < views.size(); ++i) {
        if (views[i].record < 0 || (i < before.size() && views[i].record == before[i].record)) {
            return false;
        }
    }
    return !views.empty();
}

// Whether every view shows its picture of `instant` (every camera has one there).
bool EveryViewAt(const std::vector<ViewState>& views, int64_t instant)
{
    return !views.empty() && std::all_of(views.begin(), views.end(), [&](const ViewState& view) {
        return view.time == instant;
    });
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BenchFastest(const std::string& media, int64_t records, int channels, const char* what)
{
    const double headless = KvrtoolPlaySeconds(KVRTOOL_PATH, media, "--decode --speed 5");
    Player player;
    player.Handler()->rate = kFastestRate;
    PaintCounter counter;
    const uint32_t pauses = player.Control()->workerPauses.load();
    const auto cpuBefore = ThreadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    player.dlg.OpenRecording(media);
    for (int i = 0; i < channels; ++i) {
        player.dlg.m_wndCameraWindow.View(i)->installEventFilter(&counter);
    }
    RunUntil([&] { return WaitForWorkerPause(*player.Control(), pauses, 0) != kWorkerStillBusy; }, 600000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const auto cpuAfter = ThreadCpuSeconds();
    const long ui = getpid();
    double others = 0;
    for (const auto& [thread, cpu] : cpuAfter) {
        if (thread != ui) {
            others += cpu - CpuOf(cpuBefore, thread);
        }
    }
    printf("Fastest, %s, %lld frames in %.2f s:\n", what, static_cast<long long>(records), seconds);
    printf("  frames decoded: %.0f a second; headless kvrtool play --decode: %.0f a second\n", records / seconds,
           headless > 0 ? records / headless : 0.0);
    printf("  window against headless: %.2f of headless's frames a second (target >= 0.85)\n",
           headless > 0 ? headless / seconds : 0.0);
    printf("  repaints: %.1f a second per view\n", counter.paints / seconds / channels);
    printf("  CPU: user-interface thread %.0f %%, playback and other threads %.0f %% (of one core)\n",
           (CpuOf(cpuAfter, ui) - CpuOf(cpuBefore, ui)) / seconds * 100, others / seconds * 100);
    printf("  resident: %.1f MB\n", ResidentKilobytes() / 1024.0);
}

// At Normal from the start to the end: the pace, and the pictures (of `pictures` in the recording)
// the views gave up as they could not keep up.
void BenchNormal(const std::string& media, double span, int64_t pictures, const char* what)
{
    Player player;
    const uint32_t pauses = player.Control()->workerPauses.load();
    const auto cpuBefore = ThreadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    player.dlg.OpenRecording(media);
    const PlaySamples samples = SamplePlay(player, pauses, 600000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const auto cpuAfter = ThreadCpuSeconds();
    const long ui = getpid();
    printf("Normal, %s: %.2f s of recording played in %.2f s: %.3f recording seconds a wall second; "
           "user-interface thread %.0f %% of a core\n",
           what, span, seconds, span / seconds, (CpuOf(cpuAfter, ui) - CpuOf(cpuBefore, ui)) / seconds * 100);
    const int64_t givenUp = player.dlg.Session()->State().picturesGivenUp;
    printf("  pictures given up: %lld of %lld (%.1f %%); views showing key frames only at the end %d, "
           "%d at most\n",
           static_cast<long long>(givenUp), static_cast<long long>(pictures),
           pictures > 0 ? givenUp * 100.0 / pictures : 0.0, samples.lastKeyOnly, samples.mostKeyOnly);
}

// Four D1 cameras at Normal while the window builds their motion indexes (an empty cache, so
// both passes run): the pace, and how much of the play the build overlapped.
void BenchNormalWhileIndexing(const std::string& directory, const std::vector<PacketSpec>& stream)
{
    const std::string four = directory + "/player4-motion.kvr";
    WriteRecording(four, stream, 4, 2 * static_cast<uint32_t>(stream.size()));
    const std::string cache = directory + "/motion-cache";
    std::filesystem::remove_all(cache);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    Player player;
    const uint32_t pauses = player.Control()->workerPauses.load();
    QElapsedTimer clock;
    clock.start();
    // The pace while the build runs: from the first picture to the build's end.
    double firstAt = -1;
    int64_t firstInstant = -1;
    double builtAt = -1;
    int64_t builtInstant = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int64_t instant = player.dlg.Session()->State().instant;
        if (firstAt < 0 && instant >= 0) {
            firstAt = clock.nsecsElapsed() / 1e9;
            firstInstant = instant;
        }
        if (builtAt < 0 && player.dlg.m_motion->Complete()) {
            builtAt = clock.nsecsElapsed() / 1e9;
            builtInstant = instant;
        }
    });
    watch.start(20);
    player.dlg.OpenRecording(four);
    const PlaySamples samples = SamplePlay(player, pauses, 600000);
    const double building = builtAt - firstAt;
    printf("Normal, 4 D1 H.264 channels while their motion indexes are built: %.3f recording seconds a wall "
           "second while building (%.1f s), %.3f over the whole play (%.1f s; target 1.00 +/- 0.02); pictures given "
           "up %lld\n",
           building > 0 ? (builtInstant - firstInstant) / 100.0 / building : 0.0, building, samples.Pace(),
           samples.Seconds(), static_cast<long long>(player.dlg.Session()->State().picturesGivenUp));
    std::filesystem::remove_all(cache);
    std::filesystem::remove(four);
    std::filesystem::remove(IndexPathFor(four));
}

// Four D1 cameras at Normal while the storyboard fills, over and over: every 300 ms the timeline
// moves on, so the board asks for pictures anew (an empty cache, every one decoded).
void BenchNormalWhileBoardFills(const std::string& directory, const std::vector<PacketSpec>& stream)
{
    const std::string four = directory + "/player4-board.kvr";
    WriteRecording(four, stream, 4, 2 * static_cast<uint32_t>(stream.size()));
    const std::string cache = directory + "/board-cache";
    std::filesystem::remove_all(cache);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    Player player;
    player.dlg.m_storyboard->SetShown(true);
    const uint32_t pauses = player.Control()->workerPauses.load();
    int32_t boards = 0;
    QTimer move;
    QObject::connect(&move, &QTimer::timeout, [&] {
        TimelineStrip* strip = player.dlg.m_timeline->Strip();
        int64_t first = 0;
        int64_t last = 0;
        if (strip->ShownStretch(&first, &last)) {
            // A stretch of a quarter of the recording, stepping through it.
            const int64_t whole = strip->scale.wholeLast - strip->scale.wholeFirst;
            const int64_t start = strip->scale.wholeFirst + (boards * whole / 7) % (whole - whole / 4);
            strip->ShowStretch(start, start + whole / 4);
            ++boards;
        }
    });
    move.start(300);
    player.dlg.OpenRecording(four);
    const PlaySamples samples = SamplePlay(player, pauses, 600000);
    move.stop();
    printf("Normal, 4 D1 H.264 channels while the storyboard fills (%d boards, %lld pictures decoded): %.3f recording "
           "seconds a wall second over %.1f s (target 1.00 +/- 0.02); pictures given up %lld\n",
           boards, static_cast<long long>(player.dlg.m_pictures->Decoded()), samples.Pace(), samples.Seconds(),
           static_cast<long long>(player.dlg.Session()->State().picturesGivenUp));
    std::filesystem::remove_all(cache);
    std::filesystem::remove(four);
    std::filesystem::remove(IndexPathFor(four));
}

// Nine full-HD cameras: headless decoding on one worker and on two, then the window at Normal.
void BenchFullHd(const std::string& directory)
{
    constexpr uint32_t kFullHdFrames = 6 * kFps;
    const std::string nine = directory + "/player-fullhd9.kvr";
    WriteRecording(nine, EncodeStream(kFullHdFrames, kVideoCodecH264, 1920, 1080), 9);
    const double one = KvrtoolPlaySeconds(KVRTOOL_PATH, nine, "--decode --speed 5 --threads 1");
    const double two = KvrtoolPlaySeconds(KVRTOOL_PATH, nine, "--decode --speed 5 --threads 2");
    const double frames = kFullHdFrames * 9.0;
    printf("Headless, 9 1080p H.264 channels: %.0f frames a second on 1 worker, %.0f on 2 (%.2fx)\n",
           one > 0 ? frames / one : 0.0, two > 0 ? frames / two : 0.0, two > 0 ? one / two : 0.0);
    BenchNormal(nine, (kFullHdFrames - 1) / static_cast<double>(kFps), kFullHdFrames * 9,
                "9 1080p H.264 channels");
}

// Sixteen D1 cameras at `rate` from the start of `media`, to its end or for `limitMs`: the
// recording's pace against the factor, the views showing key frames only, and how often the
// slowest view's picture changed.
PlaySamples BenchPaced(const std::string& media, int32_t rate, int limitMs, const std::string& what)
{
    Player player;
    player.dlg.SetPlaybackRate(rate);
    const uint32_t pauses = player.Control()->workerPauses.load();
    player.dlg.OpenRecording(media);
    const PlaySamples samples = SamplePlay(player, pauses, limitMs);
    const double factor = RateFactor(rate);
    printf("%gx, %s: %.2f recording seconds a wall second over %.1f s, %.4f of the factor (target 1 +/- 0.01); "
           "views showing key frames only %d at most, %d at the end; the slowest view's picture changed %.1f times "
           "a wall second, the fastest %.1f (sampled at %.0f Hz)\n",
           factor, what.c_str(), samples.Pace(), samples.Seconds(), samples.Pace() / factor, samples.mostKeyOnly,
           samples.lastKeyOnly, samples.PerSecond(samples.FewestChanges()), samples.PerSecond(samples.MostChanges()),
           samples.SampleRate());
    return samples;
}

// An hour of sixteen cameras swept at 64x from its start to its end, opening included.
void BenchSweep(const std::string& media)
{
    QElapsedTimer clock;
    clock.start();
    const PlaySamples samples = BenchPaced(media, kTopRate, 600000, "sweep of an hour, 16 D1 H.264 channels");
    const double seconds = clock.nsecsElapsed() / 1e9;
    printf("Sweep of an hour at 64x, 16 D1 H.264 channels (quiet pictures, %.0f MB): %.1f s of wall time, opening "
           "included (target <= 60 s); the slowest view's picture changed %.1f times a wall second (target >= 5)\n",
           MegabytesOf(media), seconds, samples.PerSecond(samples.FewestChanges()));
}

// Sixteen D1 cameras backwards at Normal from the last picture to the first: the pace, the
// pictures each view showed against those in the range played, and the memory that holds.
void BenchReverse(const std::string& media, uint32_t frames, int channels)
{
    Player player;
    player.dlg.OpenRecording(media);
    PauseAndWait(player);
    QSlider* slider = player.dlg.m_sliderPosition;
    uint32_t pauses = player.Control()->workerPauses.load();
    slider->setValue(static_cast<int>(frames - 1) * channels);
    player.dlg.OnHScroll(slider);
    const bool atEnd = RunUntil(
        [&] {
            return WaitForWorkerPause(*player.Control(), pauses, 0) != kWorkerStillBusy &&
                   EveryViewAt(player.dlg.Session()->State().views, FrameInstant(frames - 1));
        },
        10000);
    if (!atEnd) {
        fprintf(stderr, "the seek to the last picture did not end\n");
        exit(1);
    }
    const long before = ResidentKilobytes();
    pauses = player.Control()->workerPauses.load();
    player.dlg.OnButtonReverse();
    const PlaySamples samples = SamplePlay(player, pauses, static_cast<int>(frames / kFps) * 3000);
    const int64_t range = (samples.firstInstant - samples.lastInstant) / (100 / kFps) + 1;
    printf("Reverse at Normal, %d D1 H.264 channels: %.3f recording seconds a wall second over %.1f s "
           "(target 1.00 +/- 0.02); pictures shown per view %lld to %lld of %lld in the range; resident %.0f MB "
           "before, %.0f MB at most while playing\n",
           channels, samples.Pace(), samples.Seconds(), static_cast<long long>(samples.FewestChanges()),
           static_cast<long long>(samples.MostChanges()), static_cast<long long>(range), before / 1024.0,
           samples.peakKilobytes / 1024.0);
}

// Drags the thumb over `positions` (records), each move waiting until the worker has shown it and,
// with `paintWait`, until view 0 has painted it: seeks a second, and a move's delay.
void BenchDrag(const std::string& media, const std::vector<int>& positions, bool paintWait, const std::string& what)
{
    Player player;
    player.dlg.OpenRecording(media);
    QSlider* slider = player.dlg.m_sliderPosition;
    PaintCounter counter;
    player.dlg.m_wndCameraWindow.View(0)->installEventFilter(&counter);
    // Paused: the worker finishes its packet and waits.
    PauseAndWait(player);
    slider->setSliderDown(true);
    std::vector<double> delays;
    QElapsedTimer total;
    total.start();
    for (const int position : positions) {
        const int64_t paintsBefore = counter.paints;
        const uint32_t pauses = player.Control()->workerPauses.load();
        QElapsedTimer delay;
        delay.start();
        slider->setSliderPosition(position);
        slider->triggerAction(QAbstractSlider::SliderMove);
        const bool shown = RunUntil(
            [&] {
                return WaitForWorkerPause(*player.Control(), pauses, 0) != kWorkerStillBusy &&
                       (!paintWait || counter.paints > paintsBefore);
            },
            5000);
        if (!shown) {
            fprintf(stderr, "the seek to %d showed nothing\n", position);
            exit(1);
        }
        delays.push_back(delay.nsecsElapsed() / 1e6);
    }
    const double seconds = total.nsecsElapsed() / 1e9;
    slider->setSliderDown(false);
    std::sort(delays.begin(), delays.end());
    printf("%s: %.0f seeks a second; slider move to picture median %.1f ms, worst %.1f ms\n", what.c_str(),
           delays.size() / seconds, delays[delays.size() / 2], delays.back());
}

// Key frames far apart: every view decodes a new key frame at each move.
void BenchSeek(const std::string& media, uint32_t frames, int channels)
{
    std::vector<int> positions;
    for (uint32_t i = 0; i < 200; ++i) {
        // The first record of a key frame's instant: every view shows its key frame there.
        positions.push_back(static_cast<int>((i * 7 + 1) % (frames / kKeyInterval) * kKeyInterval) * channels);
    }
    BenchDrag(media, positions, true,
              "Seek while dragging between key frames, " + std::to_string(channels) + " D1 H.264 channel(s)");
}

// A drag as a hand makes it: the thumb moves a few pictures at a time through the recording, and
// a view whose key frame stays the same is left as it is.
void BenchGradualDrag(const std::string& media, uint32_t frames, int channels)
{
    std::vector<int> positions;
    for (uint32_t frame = 0; frame < frames; frame += 3) {
        positions.push_back(static_cast<int>(frame) * channels);
    }
    BenchDrag(media, positions, false,
              "Drag through the recording 3 pictures a move, " + std::to_string(channels) + " D1 H.264 channels");
}

// A drag along the timeline: each move a seek to a time, every view to its key frame there. The
// record times are read once as the recording opens; what each move paid before for opening
// them again is measured apart.
void BenchTimelineDrag(const std::string& media, uint32_t frames, int channels)
{
    Player player;
    player.dlg.OpenRecording(media);
    PauseAndWait(player);
    TimelineStrip* strip = player.dlg.m_timeline->Strip();
    QElapsedTimer total;
    total.start();
    int moves = 0;
    for (uint32_t frame = 0; frame < frames; frame += 3, ++moves) {
        const uint32_t pauses = player.Control()->workerPauses.load();
        emit strip->seekRequested(FrameInstant(frame), false);
        if (!RunUntil([&] { return WaitForWorkerPause(*player.Control(), pauses, 0) != kWorkerStillBusy; }, 5000)) {
            fprintf(stderr, "the timeline seek to frame %u showed nothing\n", frame);
            exit(1);
        }
    }
    const double seconds = total.nsecsElapsed() / 1e9;
    std::vector<double> opens;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer open;
        open.start();
        RecordTimes times;
        int32_t position = 0;
        if (times.Open(media.c_str(), IndexPathFor(media).c_str()) != 0 ||
            times.FindRecordAtOrBefore(kFirstInstant + i * 100, &position) != 0) {
            fprintf(stderr, "cannot read the record times\n");
            exit(1);
        }
        opens.push_back(open.nsecsElapsed() / 1e6);
    }
    std::sort(opens.begin(), opens.end());
    printf("Timeline drag 3 pictures a move, %d D1 H.264 channels: %.0f seeks a second; opening the record times, "
           "which every move did before, median %.2f ms\n",
           channels, moves / seconds, opens[opens.size() / 2]);
}

// The slider let go: every view shows a new picture first (its key frame), then its exact picture
// of the instant, decoded from the key frame. The views are sampled every millisecond.
void BenchSyncSeek(const std::string& media, uint32_t frames, int channels)
{
    Player player;
    player.dlg.OpenRecording(media);
    QSlider* slider = player.dlg.m_sliderPosition;
    PauseAndWait(player);
    PlayerSession* session = player.dlg.Session();
    std::vector<double> moved;
    std::vector<double> exact;
    for (int i = 0; i < 20; ++i) {
        // Deep inside a group: the longest decode from the key frame.
        const int frame = static_cast<int>((static_cast<uint32_t>(i * 7 + 1) % (frames / kKeyInterval)) * kKeyInterval +
                                           kKeyInterval - 2);
        const std::vector<ViewState> before = session->State().views;
        const uint32_t pauses = player.Control()->workerPauses.load();
        double movedMs = -1;
        double exactMs = -1;
        QElapsedTimer delay;
        delay.start();
        slider->setValue(frame * channels);
        player.dlg.OnHScroll(slider);
        const bool done = RunUntil(
            [&] {
                const std::vector<ViewState> views = session->State().views;
                const double ms = delay.nsecsElapsed() / 1e6;
                movedMs = movedMs < 0 && EveryViewMoved(views, before) ? ms : movedMs;
                exactMs = exactMs < 0 && EveryViewAt(views, FrameInstant(frame)) ? ms : exactMs;
                return exactMs >= 0 && WaitForWorkerPause(*player.Control(), pauses, 0) != kWorkerStillBusy;
            },
            10000);
        if (!done || movedMs < 0) {
            fprintf(stderr, "the seek to frame %d did not bring every view to its picture\n", frame);
            exit(1);
        }
        moved.push_back(movedMs);
        exact.push_back(exactMs);
    }
    printf("Seek on release, %d D1 H.264 channels, %u pictures into a group of %u: every view a new picture "
           "median %.1f ms, worst %.1f ms (target 100 ms)\n",
           channels, kKeyInterval - 2, kKeyInterval, Median(moved), *std::max_element(moved.begin(), moved.end()));
    printf("  every view its exact picture of the instant median %.1f ms, worst %.1f ms (target 300 ms)\n",
           Median(exact), *std::max_element(exact.begin(), exact.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string directory = BenchDirectory(argc, argv);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const uint32_t frames = 20 * kFps;
    const std::vector<PacketSpec> stream = EncodeStream(frames);
    const std::string sixteen = directory + "/player16.kvr";
    const std::string one = directory + "/player1.kvr";
    WriteRecording(sixteen, stream, kChannels);
    WriteRecording(one, stream, 1);
    // KVR_BENCH_PART=fastest, drag, release, normal, indexing, board, fullhd, speeds, reverse or sweep runs that part
    // alone. The sweep, a minute's play of an hour's recording, runs only when asked for.
    const char* part = getenv("KVR_BENCH_PART");
    auto runs = [part](const char* name) { return part == nullptr || strcmp(part, name) == 0; };
    // The long recordings are hundreds of megabytes: removed at the end.
    std::vector<std::string> written;
    if (runs("fastest")) {
        BenchFastest(sixteen, static_cast<int64_t>(frames) * kChannels, kChannels, "16 D1 H.264 channels");
        const std::string mixed = directory + "/player-mixed.kvr";
        WriteMixedRecording(mixed, frames);
        BenchFastest(mixed, static_cast<int64_t>(frames) * 4, 4,
                     "4 channels: H.264 and MPEG-4 D1, JPEG 352x240, H.264 CIF");
    }
    if (runs("drag")) {
        BenchSeek(one, frames, 1);
        BenchSeek(sixteen, frames, kChannels);
        BenchGradualDrag(sixteen, frames, kChannels);
        BenchTimelineDrag(sixteen, frames, kChannels);
    }
    if (runs("release")) {
        BenchSyncSeek(sixteen, frames, kChannels);
    }
    if (runs("normal")) {
        BenchNormal(sixteen, (frames - 1) / static_cast<double>(kFps), static_cast<int64_t>(frames) * kChannels,
                    "16 D1 H.264 channels");
    }
    if (runs("indexing")) {
        BenchNormalWhileIndexing(directory, stream);
    }
    if (runs("board")) {
        BenchNormalWhileBoardFills(directory, stream);
    }
    if (runs("fullhd")) {
        BenchFullHd(directory);
    }
    if (runs("speeds")) {
        // 160 s of the test pattern: ten seconds at 16x. 64x plays the hour for ten seconds.
        const std::string media = directory + "/player16-long.kvr";
        WriteRecording(media, stream, kChannels, 8 * frames);
        written.push_back(media);
        BenchPaced(media, 16 * kNormalRate, 60000,
                   "16 D1 H.264 channels (160 s, " + std::to_string(static_cast<int>(MegabytesOf(media))) + " MB)");
        const std::string quiet = WriteQuietHour(directory);
        written.push_back(quiet);
        BenchPaced(quiet, kTopRate, 10000,
                   "16 D1 H.264 channels (an hour of quiet pictures, " +
                       std::to_string(static_cast<int>(MegabytesOf(quiet))) + " MB), its first 10 s of wall time");
    }
    if (runs("reverse")) {
        BenchReverse(sixteen, frames, kChannels);
    }
    if (part != nullptr && strcmp(part, "sweep") == 0) {
        written.push_back(WriteQuietHour(directory));
        BenchSweep(written.back());
    }
    for (const std::string& media : written) {
        std::filesystem::remove(media);
        std::filesystem::remove(IndexPathFor(media));
    }
    return 0;
}
