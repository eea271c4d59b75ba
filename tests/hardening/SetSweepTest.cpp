// The corruption sweep over folders: sets of four recordings of the same cameras, one after
// another, some damaged with the sweep's damages, some with their index gone before the folder is
// opened or their media file removed while the set plays. What is left must play, seek, list its
// events and export; no folder may crash, trip a sanitizer or hang (the test's time-out), every
// failure must be a documented result code, and the folder must be left as it was.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "recording/IndexPath.h"
#include "tests/hardening/BaseRecording.h"
#include "tests/hardening/RecordingDamage.h"
#include "tests/hardening/SetProbe.h"
#include "tests/hardening/SweepSetting.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TavReportLog.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int32_t kMembers = 4;

// A deeper hunt, by hand: KVR_SET_SWEEP_SEEDS=100 KVR_SWEEP_SEED=7 corruption_sweep_tests --gtest_filter='SetSweep.*'
const int32_t kSeedsPerLayout = SweepSetting("KVR_SET_SWEEP_SEEDS", 2);
const uint32_t kSeedRound = static_cast<uint32_t>(SweepSetting("KVR_SWEEP_SEED", 0));

enum class Fate { Whole, Damaged, IndexRemoved, RemovedWhilePlaying };

struct MemberFate {
    Fate fate = Fate::Whole;
    const char* kind = nullptr;                  // the damage kind by name, or else
    DamageFamily family = DamageFamily::Mixed;   // a kind of this family chosen by the seed
};

constexpr MemberFate kWhole{};
constexpr MemberFate kIndexRemoved{Fate::IndexRemoved};
constexpr MemberFate kRemovedWhilePlaying{Fate::RemovedWhilePlaying};

constexpr MemberFate Kind(const char* kind)
{
    return MemberFate{Fate::Damaged, kind};
}

constexpr MemberFate Family(DamageFamily family)
{
    return MemberFate{Fate::Damaged, nullptr, family};
}

struct SetLayout {
    const char* name;
    MemberFate members[kMembers];   // in the order of their times
};

const SetLayout kLayouts[] = {
    {"the first cut short", {Kind("media cut in a packet"), kWhole, kWhole, kWhole}},
    {"the last cut or grown", {kWhole, kWhole, kWhole, Family(DamageFamily::CutFiles)}},
    {"bytes overwritten in the middle",
     {kWhole, Family(DamageFamily::HeaderFields), Family(DamageFamily::OptionsAndPayloads), kWhole}},
    {"indexes pointing past their media", {kWhole, Kind("offsets past the end"), kWhole, Kind("all offsets high")}},
    {"an index removed", {kWhole, kWhole, kIndexRemoved, Family(DamageFamily::IndexRecords)}},
    {"a media file removed while playing", {kWhole, kRemovedWhilePlaying, kWhole, kWhole}},
    {"the open one and the last removed while playing",
     {kRemovedWhilePlaying, Family(DamageFamily::Mixed), kWhole, kRemovedWhilePlaying}},
    {"every one damaged",
     {Family(DamageFamily::Mixed), Family(DamageFamily::Mixed), Family(DamageFamily::Mixed),
      Family(DamageFamily::Mixed)}},
    {"one left", {kIndexRemoved, Kind("media cut anywhere"), kRemovedWhilePlaying, kWhole}},
};

// The base recording's video channels: JPEG (with G.711 on track 0), MPEG-4 and H.264 twice,
// into both containers.
const std::vector<CameraExport> kCameras = {{0, true, ".mkv"}, {1, false, ".mp4"}, {2, false, ".mkv"},
                                            {4, false, ".mp4"}};

// The recordings of a set, one after another: each three seconds long, the next starting as it ends.
const std::vector<std::unique_ptr<BaseRecording>>* SharedMembers(std::string* error)
{
    static std::string failure;
    static const std::vector<std::unique_ptr<BaseRecording>> members = [] {
        std::vector<std::unique_ptr<BaseRecording>> made;
        for (int32_t k = 0; k < kMembers && failure.empty(); ++k) {
            made.push_back(SynthesizedRecording("2026-01-02T03:04:0" + std::to_string(3 * k), &failure));
        }
        return made;
    }();
    *error = failure;
    return failure.empty() ? &members : nullptr;
}

void PrintCounts(const char* name, const SetCounts& c)
{
    printf("%s: %lld sets, %lld recordings laid out and %lld left out, %lld opened, %lld packets read (%lld"
           " forwards), %lld failed reads, %lld recordings passed over; %lld summary records, %lld events;"
           " %lld exports written, %lld refused; video %lld decoded, %lld rejected; audio %lld decoded\n",
           name, static_cast<long long>(c.sets), static_cast<long long>(c.laidOut),
           static_cast<long long>(c.leftOut), static_cast<long long>(c.opened), static_cast<long long>(c.packets),
           static_cast<long long>(c.forwards), static_cast<long long>(c.readFailures),
           static_cast<long long>(c.passedOver), static_cast<long long>(c.summaryRecords),
           static_cast<long long>(c.events), static_cast<long long>(c.exported), static_cast<long long>(c.refused),
           static_cast<long long>(c.video.decoded), static_cast<long long>(c.video.rejected),
           static_cast<long long>(c.audio.decoded));
}

class SetSweep : public testing::Test {
protected:
    void SetUp() override
    {
        // Damaged streams make the decoder library complain on every packet.
        av_log_set_level(AV_LOG_QUIET);
        std::string error;
        members = SharedMembers(&error);
        ASSERT_NE(members, nullptr) << error;
    }

    // Writes the folder of `layout` for `seed` and runs it; false (with the folder's story as a
    // test failure) when anything went wrong.
    bool Probe(const SetLayout& layout, uint32_t seed)
    {
        TempDir folder;
        TempDir out;
        SetRunRequest request{folder.Path(), out.Path(), kCameras, {}, seed};
        std::vector<std::string> whole;
        std::string story;
        for (int32_t k = 0; k < kMembers; ++k) {
            const BaseRecording& base = *(*members)[static_cast<size_t>(k)];
            const MemberFate& fate = layout.members[k];
            const std::string media = folder.File("part-" + std::to_string(k) + ".kvr");
            const uint32_t memberSeed = seed * kMembers + static_cast<uint32_t>(k);
            RecordingCopy copy{base.media, base.index, "whole"};
            if (fate.fate == Fate::Damaged && fate.kind != nullptr &&
                !DamagedCopyOfKind(base, fate.kind, memberSeed, &copy)) {
                ADD_FAILURE() << "no damage is named " << fate.kind;
                return false;
            }
            if (fate.fate == Fate::Damaged && fate.kind == nullptr) {
                copy = DamagedCopy(base, fate.family, memberSeed);
            }
            copy.damage = fate.fate == Fate::IndexRemoved          ? "index removed"
                          : fate.fate == Fate::RemovedWhilePlaying ? "media removed while playing"
                                                                   : copy.damage;
            if (!WriteFileBytes(media, copy.media) ||
                (fate.fate != Fate::IndexRemoved && !WriteFileBytes(IndexPathFor(media), copy.index))) {
                ADD_FAILURE() << "cannot write " << media;
                return false;
            }
            if (fate.fate == Fate::RemovedWhilePlaying) {
                request.removeWhilePlaying.push_back(media);
            }
            if (fate.fate == Fate::Whole) {
                whole.push_back(media);
            }
            story += "\n  part-" + std::to_string(k) + ": " + copy.damage;
        }
        std::vector<std::string> problems;
        probe.Run(request, &problems);
        // Damage elsewhere in the folder takes nothing from a recording left whole.
        for (const std::string& media : whole) {
            if (std::find(probe.partsRead.begin(), probe.partsRead.end(), media) == probe.partsRead.end()) {
                problems.push_back(media + " was left whole and not read");
            }
        }
        if (problems.empty()) {
            return true;
        }
        std::string told;
        for (size_t i = 0; i < problems.size() && i < 8; ++i) {
            told += "\n  " + problems[i];
        }
        ADD_FAILURE() << layout.name << ", seed " << seed << ", failed " << problems.size() << " checks:" << told
                      << "\nthe folder:" << story;
        return false;
    }

    const std::vector<std::unique_ptr<BaseRecording>>* members = nullptr;
    SetProbe probe;
};

// The undamaged folder is one set of four recordings that reads, summarises and exports whole,
// so the folders below start from something every path accepts.
TEST_F(SetSweep, AWholeFolderPlaysThroughAndExportsEveryCamera)
{
    const SetLayout whole{"whole", {kWhole, kWhole, kWhole, kWhole}};
    ASSERT_TRUE(Probe(whole, 1));
    const SetCounts& c = probe.counts;
    PrintCounts("whole folder", c);
    int64_t records = 0;
    for (const auto& member : *members) {
        records += static_cast<int64_t>(member->packets.size());
    }
    EXPECT_EQ(c.laidOut, kMembers);
    EXPECT_EQ(c.leftOut, 0);
    EXPECT_EQ(c.opened, 1);
    EXPECT_EQ(c.forwards, records) << "every record is read on the way forwards";
    EXPECT_EQ(c.readFailures, 0);
    EXPECT_EQ(c.passedOver, 0);
    EXPECT_EQ(c.summaryRecords, records);
    EXPECT_GE(c.events, kMembers);
    EXPECT_EQ(c.exported, static_cast<int64_t>(kCameras.size()));
    EXPECT_EQ(c.video.rejected, 0);
    EXPECT_GT(c.video.decoded, 0);
    EXPECT_GT(c.audio.decoded, 0);
}

TEST_F(SetSweep, FoldersWithDamagedAndVanishingRecordings)
{
    TavReportLog quiet;   // the packet module reports every refusal; they are expected here
    int64_t folders = 0;
    for (size_t l = 0; l < std::size(kLayouts); ++l) {
        for (int32_t n = 0; n < kSeedsPerLayout; ++n) {
            const uint32_t seed = (kSeedRound * 64u + static_cast<uint32_t>(l) + 1u) * 1000000u + static_cast<uint32_t>(n);
            ++folders;
            if (!Probe(kLayouts[l], seed)) {
                break;   // one fault is told once
            }
        }
    }
    const SetCounts& c = probe.counts;
    PrintCounts("damaged folders", c);
    // A sweep whose folders never reach the readers, the summaries and the export proves nothing.
    EXPECT_EQ(c.sets, folders);
    EXPECT_GT(c.leftOut, 0);
    EXPECT_GT(c.passedOver, 0);
    EXPECT_GT(c.forwards, 0);
    EXPECT_GT(c.events, 0);
    EXPECT_GT(c.exported, 0);
    EXPECT_GT(c.video.decoded, 0);
    EXPECT_GT(c.audio.decoded, 0);
}

}  // namespace
