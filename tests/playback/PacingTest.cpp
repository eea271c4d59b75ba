/*
 * Checks the pacing helpers. The first test maps speed indexes and asked rates to rates and gives
 * the longest wait over a gap at each rate. The second and third drive PaceDelay, which keeps an
 * anchor in a PaceClock and works out each video packet's wait from it. The last two check
 * PacketFrameTime, which turns a packet's date into a millisecond frame time, with and without a
 * FrameTimeCache. Each test makes its own clock or cache, so no state passes from one test to the
 * next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "playback/FrameTime.h"
#include "playback/PaceClock.h"
#include "recording/RecordingWriter.h"

// Indexes 1 to 5 give 200, 500, 1000, 2000 and kFastestRate, and anything else gives 1000. A gap
// waits 2000 ms at rate 1000 or below and 2000 * 1000 / rate above it: 64000 gives 31.25, which is
// cut to 31.
TEST(Pacing, RatesTheToolsSpeedsAndTheGapsLongestWait)
{
    struct Case { int32_t speedIndex; int32_t rate; };
    const Case indexes[] = {{1, 200}, {2, 500}, {3, 1000}, {4, 2000}, {5, kFastestRate}, {0, 1000}, {6, 1000}, {-1, 1000}};
    for (const Case& c : indexes) {
        EXPECT_EQ(SpeedIndexRate(c.speedIndex), c.rate) << c.speedIndex;
    }
    struct Clamp { int32_t asked; int32_t rate; };
    // kFastestRate passes unchanged, and other asked rates are held between 200 and 64000.
    const Clamp clamps[] = {{kFastestRate, kFastestRate}, {1, 200}, {-5, 200}, {64001, 64000}, {3500, 3500}};
    for (const Clamp& c : clamps) {
        EXPECT_EQ(ClampRate(c.asked), c.rate) << c.asked;
    }
    struct Gap { int32_t rate; int32_t waitMs; };
    const Gap gaps[] = {{200, 2000}, {1000, 2000}, {2000, 1000}, {16000, 125}, {64000, 31}};
    for (const Gap& g : gaps) {
        EXPECT_EQ(GapWaitMs(g.rate), g.waitMs) << g.rate;
    }
}

namespace {

// One video packet paced: its frame time, the wall tick its delivery ended at, the wait expected.
struct PacedPacket {
    int32_t frameTime;
    int32_t nowTick;
    int32_t wait;
};

// One scenario: its packets go in order through one fresh PaceClock at a fixed rate and direction,
// and behindAfter is compared with clock.behind after the last one.
struct PaceCase {
    const char* what;
    int32_t rate;
    bool backwards;
    std::vector<PacedPacket> packets;
    bool behindAfter;
};

}  // namespace

TEST(Pacing, EachPacketWaitsUntilItsTimeIsDueFromTheAnchor)
{
    // A worked case: at rate 1000 the first packet anchors frame 5000 at tick 100, so frame 5200
    // is due at tick 300, and at tick 160 it waits 140. When a packet is more than a second late,
    // the clock re-anchors at that packet: frame 5040 at tick 1200 becomes the anchor, so frame
    // 5080 is due at 1240 and at 1210 it waits 30. Wrapped frame times still differ by 200,
    // because INT32_MIN + 99 - (INT32_MAX - 100) is 200 modulo 2^32.
    const PaceCase cases[] = {
        {"the first packet anchors", 1000, false, {{5000, 100, 0}}, false},
        {"Normal: due 200 ms after the anchor, delivery took 60", 1000, false, {{5000, 100, 0}, {5200, 160, 140}}, false},
        {"waits are not summed: each is due from the anchor",
         1000, false, {{5000, 0, 0}, {5040, 10, 30}, {5080, 40, 40}, {5120, 95, 25}}, false},
        {"a packet a little late is delivered at once, the anchor stays",
         1000, false, {{5000, 0, 0}, {5040, 90, 0}, {5080, 90, 0}, {5120, 95, 25}}, false},
        {"Slowest: 40 ms of recording take 200", 200, false, {{5000, 0, 0}, {5040, 0, 200}}, false},
        {"Fast: 200 ms of recording take 100", 2000, false, {{5000, 0, 0}, {5200, 0, 100}}, false},
        {"Fastest never waits", kFastestRate, false, {{5000, 0, 0}, {9000, 0, 0}}, false},
        {"equal times", 1000, false, {{5000, 0, 0}, {5000, 0, 0}}, false},
        {"a gap waits at most 2 s, then time runs from there",
         1000, false, {{5000, 0, 0}, {905000, 0, 2000}, {905040, 2000, 40}}, false},
        {"a gap at Slowest", 200, false, {{5000, 0, 0}, {6000, 0, 2000}, {6040, 2000, 200}}, false},
        {"a jump backwards while playing forwards does not sleep",
         1000, false, {{5000, 0, 0}, {4000, 0, 0}, {4040, 0, 40}}, false},
        {"backwards: due as time runs down", 1000, true, {{5000, 0, 0}, {4800, 50, 150}}, false},
        {"backwards, a jump forwards does not sleep", 1000, true, {{5000, 0, 0}, {5200, 0, 0}, {5160, 0, 40}}, false},
        {"falling behind is shown", 1000, false, {{5000, 0, 0}, {5040, 200, 0}}, true},
        {"late within a second: no sleep until the packets are due again, true time kept",
         1000, false, {{5000, 0, 0}, {5040, 300, 0}, {5080, 300, 0}, {5400, 300, 100}}, false},
        {"later than a second: the time lost is given up, and keeping up clears it",
         1000, false, {{5000, 0, 0}, {5040, 1200, 0}, {5080, 1210, 30}}, false},
        {"64x: 640 ms of recording take 10", 64000, false, {{5000, 0, 0}, {5640, 0, 10}}, false},
        {"64x: a gap waits 2 s / 64", 64000, false, {{5000, 0, 0}, {905000, 0, 31}, {905640, 31, 10}}, false},
        {"16x backwards", 16000, true, {{5000, 0, 0}, {3400, 20, 80}}, false},
        {"the wall clock wraps", 1000, false, {{5000, -10, 0}, {5200, 50, 140}}, false},
        {"the frame time wraps", 1000, false, {{INT32_MAX - 100, 0, 0}, {INT32_MIN + 99, 0, 200}}, false},
    };
    for (const PaceCase& c : cases) {
        // A fresh clock has no anchor, so packet 0 of every case waits 0.
        PaceClock clock;
        for (size_t i = 0; i < c.packets.size(); ++i) {
            const PacedPacket& p = c.packets[i];
            EXPECT_EQ(PaceDelay(clock, c.rate, c.backwards, p.frameTime, p.nowTick), p.wait)
                << c.what << ", packet " << i;
        }
        EXPECT_EQ(clock.behind, c.behindAfter) << c.what;
    }
}

// A change of rate or direction makes the next packet the new anchor with no wait. At rate 200,
// frame 5120 is 40 ms after 5080 and is due 40 / 0.2 = 200 ms later. Turning backwards at tick 240
// re-anchors at 5080, so 5040, 40 ms lower, also waits 200.
TEST(Pacing, ASpeedOrDirectionChangeReAnchors)
{
    PaceClock clock;
    EXPECT_EQ(PaceDelay(clock, 1000, false, 5000, 0), 0);
    EXPECT_EQ(PaceDelay(clock, 1000, false, 5040, 0), 40);
    // Now at Slowest: the packet shown anchors, the next is due 40 / 0.2 later.
    EXPECT_EQ(PaceDelay(clock, 200, false, 5080, 40), 0);
    EXPECT_EQ(PaceDelay(clock, 200, false, 5120, 40), 200);
    EXPECT_EQ(PaceDelay(clock, 200, true, 5080, 240), 0);
    EXPECT_EQ(PaceDelay(clock, 200, true, 5040, 240), 200);
}

namespace {

// Sets only the date and time fields and leaves every other PacketSpec field at its default.
PacketSpec Dated(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second,
                 uint8_t hundredths)
{
    PacketSpec spec;
    spec.year = year;
    spec.month = month;
    spec.day = day;
    spec.hour = hour;
    spec.minute = minute;
    spec.second = second;
    spec.hundredths = hundredths;
    return spec;
}

// Both packets use the same cache when one is given, so the second lookup can be served from what
// the first stored.
int64_t Delta(const PacketSpec& earlier, const PacketSpec& later, FrameTimeCache* cache = nullptr)
{
    const int32_t first = PacketFrameTime(BuildPacket(earlier).data(), cache);
    const int32_t second = PacketFrameTime(BuildPacket(later).data(), cache);
    // The subtraction is done unsigned and then cast back to int32, so a difference across the
    // int32 wrap comes out small and signed without signed overflow. The result is widened to
    // int64 only to match the expected values.
    return static_cast<int32_t>(static_cast<uint32_t>(second) - static_cast<uint32_t>(first));
}

}  // namespace

TEST(Pacing, FrameTimeDifferences)
{
    struct Case { const char* what; PacketSpec earlier; PacketSpec later; int64_t delta; };
    // From 59.90 s to 0.10 s of the next minute is 200 ms. From 28 February to 1 March 2040 is two
    // days, which shows 2040 is counted as a leap year.
    const Case cases[] = {
        {"equal dates", Dated(2026, 3, 4, 5, 6, 7, 8), Dated(2026, 3, 4, 5, 6, 7, 8), 0},
        {"hundredths", Dated(2026, 3, 4, 5, 6, 7, 8), Dated(2026, 3, 4, 5, 6, 7, 28), 200},
        {"into the next minute", Dated(2026, 3, 4, 5, 6, 59, 90), Dated(2026, 3, 4, 5, 7, 0, 10), 200},
        {"backwards", Dated(2026, 3, 4, 5, 6, 8, 0), Dated(2026, 3, 4, 5, 6, 7, 80), -200},
        {"equal dates before 1970", Dated(1960, 5, 6, 7, 8, 9, 10), Dated(1960, 5, 6, 7, 8, 9, 10), 0},
        {"one second before 1970", Dated(1969, 12, 31, 23, 59, 59, 0), Dated(1969, 12, 31, 23, 59, 59, 50), 500},
        {"new year after 2038", Dated(2099, 12, 31, 23, 59, 59, 50), Dated(2100, 1, 1, 0, 0, 0, 50), 1000},
        {"leap day after 2038", Dated(2040, 2, 28, 12, 0, 0, 0), Dated(2040, 3, 1, 12, 0, 0, 0), 2 * 86400000LL},
        {"month out of range", Dated(2020, 13, 1, 0, 0, 0, 0), Dated(2020, 13, 1, 0, 0, 1, 0), 1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Delta(c.earlier, c.later), c.delta) << c.what;
    }
}

// The dates differ in hundredths, second, day and year, and the last one repeats the first after
// the others. A result served from the cache for any earlier date would therefore differ from the
// uncached one.
TEST(Pacing, FrameTimeCacheNeverServesAnotherDate)
{
    FrameTimeCache cache;
    const std::vector<PacketSpec> dates = {
        Dated(2026, 3, 4, 5, 6, 7, 0), Dated(2026, 3, 4, 5, 6, 7, 50), Dated(2026, 3, 4, 5, 6, 8, 0),
        Dated(2026, 3, 5, 5, 6, 8, 0), Dated(1960, 3, 5, 5, 6, 8, 0), Dated(2026, 3, 4, 5, 6, 7, 0),
    };
    for (const PacketSpec& date : dates) {
        const std::vector<uint8_t> packet = BuildPacket(date);
        EXPECT_EQ(PacketFrameTime(packet.data(), &cache), PacketFrameTime(packet.data(), nullptr));
    }
}
