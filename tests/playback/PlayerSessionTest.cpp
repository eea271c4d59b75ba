// The player core driven without any window: open, play either way, pause, step, seek to a time
// exactly or by key frame, stop, reopen, and a set, checked through the state it publishes and
// the pictures its views were handed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <ostream>
#include <type_traits>
#include <vector>

#include "playback/ChannelView.h"
#include "playback/PlayerSession.h"
#include "playback/QelSmartControlThread.h"
#include "playback/StepView.h"
#include "playback/ViewOwner.h"
#include "recording/CaptionText.h"
#include "recording/QelSmartLcid2Callback.h"
#include "tests/playback/ChannelViewsOwner.h"
#include "tests/support/TimedPackets.h"
#include "tests/video/VideoFixtures.h"

// Failures name the view's record and time.
void PrintTo(const ViewState& view, std::ostream* out)
{
    *out << "record " << view.record << " at " << view.time;
}

namespace {

constexpr int32_t kWaitMs = 10000;

// Views that keep the marker of every packet handed to them.
class MarkerViews : public ViewOwner {
public:
    explicit MarkerViews(QelSmartLcid2Callback* registry) : registry(registry) {}

    int32_t CreateViews(int32_t count) override
    {
        std::lock_guard<std::mutex> guard(lock);
        handed.assign(static_cast<size_t>(count), {});
        ids.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            ids[static_cast<size_t>(i)] = Id{this, i};
        }
        return count;
    }
    ChannelHandler ViewHandler(int32_t index) override
    {
        return ChannelHandler{&ids[static_cast<size_t>(index)], &MarkerViews::OnPacket};
    }
    QelSmartLcid2Callback* Registry() override { return registry; }

    // The marker of the last packet view `index` was handed; 0 for none.
    int Last(size_t index)
    {
        std::lock_guard<std::mutex> guard(lock);
        return index < handed.size() && !handed[index].empty() ? handed[index].back() : 0;
    }
    // The markers view `index` was handed after the first `from`.
    std::vector<int> HandedSince(size_t index, size_t from)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (index >= handed.size() || from >= handed[index].size()) {
            return {};
        }
        return {handed[index].begin() + static_cast<std::ptrdiff_t>(from), handed[index].end()};
    }
    size_t HandedCount(size_t index)
    {
        std::lock_guard<std::mutex> guard(lock);
        return index < handed.size() ? handed[index].size() : 0;
    }

private:
    struct Id {
        MarkerViews* views = nullptr;
        int32_t index = 0;
    };
    static void OnPacket(void* context, int32_t, const uint8_t* packet, uint32_t)
    {
        const Id& id = *static_cast<Id*>(context);
        std::lock_guard<std::mutex> guard(id.views->lock);
        id.views->handed[static_cast<size_t>(id.index)].push_back(MarkerOf(packet));
    }

    QelSmartLcid2Callback* registry;
    std::mutex lock;
    std::vector<std::vector<int>> handed;
    std::vector<Id> ids;
};

// Two cameras, ten pictures each, 40 ms apart, a key frame every five; markers 1, 2, ... in time
// order, camera 1's odd, camera 2's even.
std::vector<TestPacket> TwoCameras(int32_t startMs, uint8_t firstMarker)
{
    std::vector<TestPacket> packets;
    for (int i = 0; i < 10; ++i) {
        const auto sequence = static_cast<uint8_t>(i % 5);
        const auto marker = static_cast<uint8_t>(firstMarker + 2 * i);
        packets.push_back(VideoPacket(marker, startMs + 40 * i, sequence, 1, sequence == 0 ? 0x00 : 0x10));
        packets.push_back(VideoPacket(static_cast<uint8_t>(marker + 1), startMs + 40 * i, sequence, 2,
                                      sequence == 0 ? 0x00 : 0x10));
    }
    return packets;
}

int64_t TimeOf(int32_t atMs)
{
    // 2026-03-04 05:00:00 UTC, as the captions read the test packets' calendar fields.
    return CaptionWallClock("Mar 04,2026 05:00:00.000") + atMs / 10;
}

// The player's own view without a window, decoding on the engine's pool.
struct PictureView {
    PictureView() { EXPECT_EQ(channel.Create(), 0); }
    ChannelView channel;
};
using PictureViews = ChannelViewsOwner<PictureView>;

// Two cameras' real H.264 pictures of 64 x 48, ten each, a key frame every five: camera 1 at the
// even records, camera 2 at the odd ones, both at 10 ms steps from `startMs` (short, so the
// slowest speed plays them quickly).
constexpr int32_t kCodedStepMs = 10;

std::vector<TestPacket> TwoCoded(int32_t startMs)
{
    static const std::vector<std::vector<uint8_t>> coded = StreamPacketsOf(kVideoCodecH264, 64, 48, 10, 5);
    std::vector<TestPacket> packets;
    for (size_t i = 0; i < 20; ++i) {
        const std::vector<uint8_t>& picture = coded[i / 2];
        const auto camera = static_cast<uint16_t>(i % 2 + 1);
        const int32_t atMs = startMs + kCodedStepMs * static_cast<int32_t>(i / 2);
        TestPacket packet = VideoPacket(0, atMs, picture[1], camera, picture[1] == 0 ? 0x00 : 0x10);
        packet.spec.type = picture[0];
        packet.spec.payload = PayloadOf(picture);
        packets.push_back(packet);
    }
    return packets;
}

// Record `record` of TwoCoded(startMs) as the view of its camera shows it.
ViewState Shown(int32_t record, int32_t startMs = 0)
{
    return ViewState{record, TimeOf(startMs + kCodedStepMs * (record % 20 / 2))};
}


// A session connected to `Owner`'s views (which also take exact steps when they can).
template <typename Owner>
class SessionFixture : public testing::Test {
protected:
    SessionFixture() : views(session.Engine()->lcid2Callback)
    {
        session.Connect(&views, nullptr, nullptr);
        if constexpr (std::is_base_of_v<StepViews, Owner>) {
            session.SetStepViews(&views);
        }
    }

    // Runs `command` and waits until the run has done it and sits paused.
    template <typename Command>
    bool Settles(Command command)
    {
        const uint32_t pauses = session.PausesSoFar();
        command();
        // A worker that pauses again at once (a step, a seek) leaves the status paused too, however
        // quickly it is done.
        return session.WaitUntilPaused(pauses, kWaitMs) && session.State().status == kThreadSuspended;
    }

    std::vector<ViewState> Views() const { return session.State().views; }

    PlayerSession session;
    Owner views;
};

class PlayerSessionTest : public SessionFixture<MarkerViews> {};
class PlayerSessionPicturesTest : public SessionFixture<PictureViews> {};

}  // namespace

TEST_F(PlayerSessionTest, PlaysPausesStepsSeeksAndSaysWhereItStands)
{
    RecordingFiles files;
    ASSERT_TRUE(WriteTestRecording(files, TwoCameras(0, 1)));
    session.SetRate(SpeedIndexRate(5));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.Open(files.media), 0); }));
    PlayerState state = session.State();
    EXPECT_TRUE(state.opened);
    EXPECT_EQ(state.recordCount, 20);
    EXPECT_EQ(state.rate, kFastestRate);
    EXPECT_EQ(state.instant, TimeOf(360));
    EXPECT_EQ(state.packetsRead, 20);
    EXPECT_EQ(views.Last(0), 19);
    EXPECT_EQ(views.Last(1), 20);

    // By key frame, each view shows the key frame of its picture at or before the instant; exactly,
    // that picture (here a key frame too: views without a window decode no group on the way).
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.SeekToTime(TimeOf(300), false), 0); }));
    EXPECT_EQ(session.State().instant, TimeOf(300));
    EXPECT_EQ(views.Last(0), 11);
    EXPECT_EQ(views.Last(1), 12);
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.SeekToTime(TimeOf(20), true), 0); }));
    EXPECT_EQ(session.State().instant, TimeOf(20));
    EXPECT_EQ(views.Last(0), 1);
    EXPECT_EQ(views.Last(1), 2);

    // A step on reads the next record; backwards, play runs to the start.
    const int32_t before = session.State().position;
    ASSERT_TRUE(Settles([&] { session.Step(1); }));
    EXPECT_EQ(session.State().position, before + 1);
    EXPECT_TRUE(session.State().stepping);
    ASSERT_TRUE(Settles([&] { session.Play(kPlayBackward); }));
    state = session.State();
    EXPECT_EQ(state.direction, kPlayBackward);
    EXPECT_FALSE(state.stepping);
    EXPECT_EQ(state.instant, TimeOf(0));

    // Stopped, nothing is played; reopened, it plays from the start again.
    session.Stop();
    EXPECT_FALSE(session.State().opened);
    EXPECT_EQ(session.State().status, kThreadStopped);
    EXPECT_EQ(session.Play(kPlayForward), kSessionNotOpen);
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.Reopen(), 0); }));
    EXPECT_EQ(session.State().instant, TimeOf(360));
    EXPECT_EQ(session.State().packetsRead, 20);
}

TEST_F(PlayerSessionTest, PausesWhereItIsAskedToAndSpeedsAreClamped)
{
    RecordingFiles files;
    ASSERT_TRUE(WriteTestRecording(files, TwoCameras(0, 1)));
    session.SetRate(SpeedIndexRate(3));   // the recording's own time: 360 ms in all
    ASSERT_EQ(session.Open(files.media), 0);
    const uint32_t pauses = session.PausesSoFar();
    ASSERT_EQ(session.Pause(), 0);
    EXPECT_TRUE(session.WaitUntilPaused(pauses, kWaitMs));
    EXPECT_LT(session.State().packetsRead, 20);
    session.SetRate(99999);
    EXPECT_EQ(session.State().rate, kTopRate);
    ASSERT_TRUE(Settles([&] { session.Play(kPlayForward); }));
    EXPECT_EQ(session.State().packetsRead, 20);
    session.SetRate(1);
    EXPECT_EQ(session.State().rate, kSlowestRate);
}

TEST_F(PlayerSessionTest, ASetPlaysThroughAndSeeksIntoItsSecondRecording)
{
    RecordingFiles files;
    files.media = files.dir.File("a.kvr");
    files.index = files.dir.File("a.idx");
    ASSERT_TRUE(WriteTestRecording(files, TwoCameras(0, 1)));
    const std::string first = files.media;
    files.media = files.dir.File("b.kvr");
    files.index = files.dir.File("b.idx");
    ASSERT_TRUE(WriteTestRecording(files, TwoCameras(5000, 101)));
    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet({files.media, first}, "day", &set), 0);
    session.SetRate(SpeedIndexRate(5));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.OpenSet(set), 0); }));
    EXPECT_EQ(session.State().recordCount, 40);
    EXPECT_EQ(session.State().packetsRead, 40);
    EXPECT_EQ(views.Last(0), 119);
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.SeekToTime(TimeOf(5200), true), 0); }));
    EXPECT_EQ(session.State().instant, TimeOf(5200));
    EXPECT_EQ(views.Last(0), 111);
    EXPECT_EQ(views.Last(1), 112);
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.SeekToTime(TimeOf(-1000), true), 0); }));
    EXPECT_EQ(views.Last(0), 1);
}

// Told to play only some stretches, play jumps over what lies between them, either way, and
// pauses beyond the last; told none, it plays everything again.
TEST_F(PlayerSessionTest, PlaysOnlyTheStretchesItIsGiven)
{
    RecordingFiles files;
    ASSERT_TRUE(WriteTestRecording(files, TwoCameras(0, 1)));
    session.SetRate(SpeedIndexRate(5));
    EXPECT_EQ(session.PlayOnly({}), kSessionNotOpen);
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.Open(files.media), 0); }));
    ASSERT_EQ(session.PlayOnly({PlayRange{TimeOf(280), TimeOf(280)}, PlayRange{TimeOf(80), TimeOf(120)}}), 0);
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.SeekToTime(TimeOf(0), true), 0); }));

    size_t from[] = {views.HandedCount(0), views.HandedCount(1)};
    // Each jump is an exact seek: the views are handed the group from its key frame on.
    ASSERT_TRUE(Settles([&] { session.Play(kPlayForward); }));
    EXPECT_EQ(views.HandedSince(0, from[0]), (std::vector<int>{1, 3, 5, 7, 11, 13, 15}));
    EXPECT_EQ(views.HandedSince(1, from[1]), (std::vector<int>{2, 4, 6, 8, 12, 14, 16}));
    EXPECT_EQ(session.State().instant, TimeOf(280));

    // Backwards (key frames, at this speed): over the gap to the first stretch's end, then paused at
    // its start.
    from[0] = views.HandedCount(0);
    from[1] = views.HandedCount(1);
    ASSERT_TRUE(Settles([&] { session.Play(kPlayBackward); }));
    for (size_t view = 0; view < 2; ++view) {
        for (int marker : views.HandedSince(view, from[view])) {
            EXPECT_TRUE(marker <= 8) << "view " << view << " was handed " << marker << " from the gap";
        }
    }
    EXPECT_EQ(views.Last(0), 5);
    EXPECT_EQ(views.Last(1), 6);
    EXPECT_EQ(session.State().instant, TimeOf(80));

    ASSERT_EQ(session.PlayOnly({}), 0);
    ASSERT_TRUE(Settles([&] { session.Play(kPlayForward); }));
    EXPECT_EQ(views.Last(0), 19);
    EXPECT_EQ(views.Last(1), 20);
}

// Played either way at every speed, each view ends on its camera's last (or first) picture.
TEST_F(PlayerSessionPicturesTest, PlaysToEitherEndAtEverySpeed)
{
    RecordingFiles files;
    ASSERT_TRUE(WriteTestRecording(files, TwoCoded(0)));
    session.SetRate(SpeedIndexRate(5));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.Open(files.media), 0); }));
    const std::vector<ViewState> atEnd = {Shown(18), Shown(19)};
    const std::vector<ViewState> atStart = {Shown(0), Shown(1)};
    EXPECT_EQ(Views(), atEnd);
    const struct {
        int32_t speed;
        int32_t direction;
        std::vector<ViewState> shown;
    } runs[] = {
        {1, kPlayBackward, atStart}, {1, kPlayForward, atEnd}, {2, kPlayBackward, atStart}, {2, kPlayForward, atEnd},
        {3, kPlayBackward, atStart}, {3, kPlayForward, atEnd}, {4, kPlayBackward, atStart}, {4, kPlayForward, atEnd},
        {5, kPlayBackward, atStart}, {5, kPlayForward, atEnd},
    };
    for (const auto& run : runs) {
        session.SetRate(SpeedIndexRate(run.speed));
        ASSERT_TRUE(Settles([&] { session.Play(run.direction); })) << "speed " << run.speed;
        EXPECT_EQ(Views(), run.shown) << "speed " << run.speed << " direction " << run.direction;
    }
}

// Paused, stepped exactly, sought to a time, stopped and reopened: the views hold the pictures the
// commands asked for.
TEST_F(PlayerSessionPicturesTest, StepsAndSeeksShowTheirPictures)
{
    RecordingFiles files;
    ASSERT_TRUE(WriteTestRecording(files, TwoCoded(0)));
    session.SetRate(SpeedIndexRate(1));
    ASSERT_EQ(session.Open(files.media), 0);
    const uint32_t pauses = session.PausesSoFar();
    ASSERT_EQ(session.Pause(), 0);
    ASSERT_TRUE(session.WaitUntilPaused(pauses, kWaitMs));
    // Wherever the pause caught it, each view holds a picture of its own camera, or none yet.
    const std::vector<ViewState> paused = Views();
    ASSERT_EQ(paused.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        const ViewState& view = paused[static_cast<size_t>(i)];
        if (view.record >= 0) {
            EXPECT_EQ(view, Shown(view.record));
            EXPECT_EQ(view.record % 2, i);
        }
    }

    const struct {
        const char* name;
        std::function<int32_t()> command;
        std::vector<ViewState> shown;
    } commands[] = {
        {"exact seek", [&] { return session.SeekToTime(TimeOf(30), true); }, {Shown(6), Shown(7)}},
        {"step on", [&] { return session.StepExact(0, 1); }, {Shown(8), Shown(9)}},
        {"step on again", [&] { return session.StepExact(1, 1); }, {Shown(10), Shown(11)}},
        {"step back", [&] { return session.StepExact(0, -1); }, {Shown(8), Shown(9)}},
        {"key-frame seek", [&] { return session.SeekToTime(TimeOf(75), false); }, {Shown(10), Shown(11)}},
        {"exact seek in a group", [&] { return session.SeekToTime(TimeOf(75), true); }, {Shown(14), Shown(15)}},
        {"step back over a key frame", [&] { return session.StepExact(0, -1); }, {Shown(12), Shown(13)}},
    };
    for (const auto& c : commands) {
        ASSERT_TRUE(Settles([&] { ASSERT_EQ(c.command(), 0) << c.name; })) << c.name;
        EXPECT_EQ(Views(), c.shown) << c.name;
    }

    session.Stop();
    EXPECT_FALSE(session.State().opened);
    session.SetRate(SpeedIndexRate(5));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.Reopen(), 0); }));
    EXPECT_EQ(Views(), (std::vector<ViewState>{Shown(18), Shown(19)}));
}

// A jump into a stretch shows every view's exact picture, and play goes on from it decoded in order.
TEST_F(PlayerSessionPicturesTest, AJumpIntoAStretchShowsExactPictures)
{
    RecordingFiles files;
    ASSERT_TRUE(WriteTestRecording(files, TwoCoded(0)));
    session.SetRate(SpeedIndexRate(5));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.Open(files.media), 0); }));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.SeekToTime(TimeOf(0), true), 0); }));
    ASSERT_EQ(session.PlayOnly({PlayRange{TimeOf(30), TimeOf(40)}}), 0);
    ASSERT_TRUE(Settles([&] { session.Play(kPlayForward); }));
    EXPECT_EQ(Views(), (std::vector<ViewState>{Shown(8), Shown(9)}));
}

TEST_F(PlayerSessionPicturesTest, ASetShowsThePicturesOfItsSecondRecording)
{
    RecordingFiles files;
    files.media = files.dir.File("a.kvr");
    files.index = files.dir.File("a.idx");
    ASSERT_TRUE(WriteTestRecording(files, TwoCoded(0)));
    const std::string first = files.media;
    files.media = files.dir.File("b.kvr");
    files.index = files.dir.File("b.idx");
    ASSERT_TRUE(WriteTestRecording(files, TwoCoded(5000)));
    RecordingSet set;
    ASSERT_EQ(BuildRecordingSet({first, files.media}, "day", &set), 0);
    session.SetRate(SpeedIndexRate(5));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.OpenSet(set), 0); }));
    EXPECT_EQ(Views(), (std::vector<ViewState>{Shown(38, 5000), Shown(39, 5000)}));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.SeekToTime(TimeOf(5050), true), 0); }));
    EXPECT_EQ(Views(), (std::vector<ViewState>{Shown(30, 5000), Shown(31, 5000)}));
    ASSERT_TRUE(Settles([&] { ASSERT_EQ(session.SeekToTime(TimeOf(30), true), 0); }));
    EXPECT_EQ(Views(), (std::vector<ViewState>{Shown(6), Shown(7)}));
}

TEST(PlayerSession, RefusesCommandsWithNothingOpenAndRecordingsThatCannotBeOpened)
{
    PlayerSession session;
    ASSERT_NE(session.Engine(), nullptr);
    EXPECT_EQ(session.Play(kPlayForward), kSessionNotOpen);
    EXPECT_EQ(session.Step(-1), kSessionNotOpen);
    EXPECT_EQ(session.SeekToTime(0, true), kSessionNotOpen);
    EXPECT_EQ(session.StepExact(-1, 1), kSessionNotOpen);
    EXPECT_EQ(session.Open("/nonexistent/a.kvr"), kSessionOpenFailed);
    EXPECT_FALSE(session.State().opened);
}
