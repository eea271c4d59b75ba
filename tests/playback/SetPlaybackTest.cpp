// Playback over a set of recordings: reading runs from one recording into the next in both
// directions, and positions, seeks and steps name the set's records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"
#include "tests/playback/PlaybackHarness.h"
#include "tests/support/TempDir.h"

namespace {

using Markers = std::vector<uint8_t>;

// Recordings written into one folder, each a run of key frames on two channels.
class SetFolder {
public:
    // `count` packets from marker `firstMarker` on, 40 ms apart from `startMs`, channels 1 and 2 in turn.
    void Add(const std::string& name, uint8_t firstMarker, int32_t count, int32_t startMs, uint16_t firstChannel = 1)
    {
        std::vector<TestPacket> packets;
        for (int32_t i = 0; i < count; ++i) {
            packets.push_back(VideoPacket(static_cast<uint8_t>(firstMarker + i), startMs + 40 * i, 0,
                                          static_cast<uint16_t>(firstChannel + i % 2)));
        }
        RecordingFiles files;
        files.media = folder.File(name + ".kvr");
        files.index = folder.File(name + ".idx");
        ASSERT_TRUE(WriteTestRecording(files, packets));
        media.push_back(files.media);
    }

    RecordingSet Build()
    {
        RecordingSet set;
        EXPECT_EQ(BuildRecordingSet(media, "folder", &set), 0);
        return set;
    }

    TempDir folder;
    std::vector<std::string> media;
};

Markers Range(uint8_t first, uint8_t last)
{
    Markers markers;
    for (int32_t marker = first; first <= last ? marker <= last : marker >= last; marker += first <= last ? 1 : -1) {
        markers.push_back(static_cast<uint8_t>(marker));
    }
    return markers;
}

// Three consecutive recordings with gaps of 5 s between them, handed over out of order.
RecordingSet ThreeRecordings(SetFolder& folder)
{
    folder.Add("c", 21, 10, 20000);
    folder.Add("a", 1, 10, 0);
    folder.Add("b", 11, 10, 5400);
    return folder.Build();
}

}  // namespace

TEST(SetPlayback, RunsThroughEveryBoundaryOnceAndInOrderBothWays)
{
    SetFolder folder;
    const RecordingSet set = ThreeRecordings(folder);
    ASSERT_EQ(set.recordCount, 30);
    PlaybackHarness harness({VideoPacket(99, 0)});
    ASSERT_TRUE(harness.StartSet(set));
    ASSERT_TRUE(harness.WaitForPause());
    EXPECT_EQ(harness.Markers(), Range(1, 30));
    EXPECT_EQ(harness.EndNotifications(), 0);
    QelSmartHandler& handler = *harness.engine->smartHandler;
    EXPECT_EQ(handler.mediaFileMng.lastRecord, 29);

    // Backwards from the end through both boundaries, at the speed and in the direction asked.
    const size_t before = harness.Markers().size();
    harness.Resume(kPlayBackward, 0);
    ASSERT_TRUE(harness.WaitForPause());
    const Markers all = harness.Markers();
    EXPECT_EQ(Markers(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), Range(29, 1));
    EXPECT_EQ(handler.playMode.load(), kPlayBackward);
    EXPECT_EQ(handler.rate.load(), kFastestRate);
    EXPECT_EQ(handler.mediaFileMng.lastRecord, 0);
    EXPECT_EQ(harness.EndNotifications(), 0);
    harness.Stop();
}

TEST(SetPlayback, ASeekIntoEachRecordingLandsOnItsRecord)
{
    SetFolder folder;
    const RecordingSet set = ThreeRecordings(folder);
    PlaybackHarness harness({VideoPacket(99, 0)});
    ASSERT_TRUE(harness.StartSet(set));
    ASSERT_TRUE(harness.WaitForPause());
    for (int32_t position : {3, 10, 19, 20, 29}) {
        const size_t before = harness.Markers().size();
        harness.Seek(position);
        ASSERT_TRUE(harness.WaitForPause());
        const Markers all = harness.Markers();
        ASSERT_EQ(all.size(), before + 1) << position;
        EXPECT_EQ(all.back(), position + 1) << position;
        // Play goes on from the record sought, into the next recording where it ends.
        harness.Resume(kPlayForward, 1);
        ASSERT_TRUE(harness.WaitForPause());
        if (position < 29) {
            EXPECT_EQ(harness.Markers().back(), position + 2) << position;
        }
    }
    harness.Stop();
}

TEST(SetPlayback, ASynchronisedSeekAcrossABoundaryShowsEveryChannelAtTheInstant)
{
    SetFolder folder;
    const RecordingSet set = ThreeRecordings(folder);
    PlaybackHarness harness({VideoPacket(99, 0)});
    ASSERT_TRUE(harness.StartSet(set));
    ASSERT_TRUE(harness.WaitForPause());
    // The first record of the second recording: channel 1 from there, channel 2 from the first.
    const size_t before = harness.Markers().size();
    harness.engine->smartHandler->RequestSyncSeek(10, -1, false);
    harness.Resume(kPlayNavigate, 1);
    ASSERT_TRUE(harness.WaitForPause());
    const Markers all = harness.Markers();
    EXPECT_EQ(Markers(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), (Markers{11, 10}));
    EXPECT_EQ(harness.engine->smartHandler->currentIndex.load(), 10);
    harness.Stop();
}

TEST(SetPlayback, OverlappingRecordingsPlayTogetherWithAllTheirChannels)
{
    SetFolder folder;
    folder.Add("first", 1, 10, 0, 1);      // channels 1 and 2
    folder.Add("second", 11, 10, 20, 3);   // channels 3 and 4, 20 ms after each of the first's
    const RecordingSet set = folder.Build();
    PlaybackHarness harness({VideoPacket(99, 0)});
    ASSERT_TRUE(harness.StartSet(set));
    ASSERT_TRUE(harness.WaitForPause());
    const MediaFileMng& recording = harness.engine->smartHandler->mediaFileMng;
    ASSERT_EQ(recording.channelCount, 4);
    Markers interleaved;
    for (uint8_t i = 0; i < 10; ++i) {
        interleaved.push_back(static_cast<uint8_t>(1 + i));
        interleaved.push_back(static_cast<uint8_t>(11 + i));
    }
    EXPECT_EQ(harness.Markers(), interleaved);
    harness.Stop();
}
