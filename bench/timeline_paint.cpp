/*
 * Times the timeline strip's render into an offscreen image, first over the summary the benchmark
 * built and then over a made-up week of short runs in every lane. PrintPaintFigures starts a
 * QApplication on the offscreen platform, sizes the strip for the lane count, hands it each
 * summary in turn and puts the playhead a third of the way in. PrintZooms then steps the view from
 * the whole span down to kTimelineMinSpan and prints the best of kPaints renders at each step.
 */
#include "bench/timeline_paint.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

constexpr int kStripWidth = 1900;   // a full-HD window less its borders
constexpr int kPaints = 50;
constexpr double kTargetMs = 4.0;

// Every lane alternating three seconds of pictures and three without, over a week.
std::unique_ptr<FootageSummary> BrokenSummary(int32_t lanes)
{
    constexpr int64_t kStart = 178000000000;
    // Times are in hundredths of a second, as PrintZooms shows by dividing the span by 100, so a
    // week is 60,480,000 units.
    constexpr int64_t kWeek = 7LL * 24 * 3600 * 100;
    auto summary = std::make_unique<FootageSummary>();
    summary->lanes.resize(static_cast<size_t>(lanes));
    for (int32_t lane = 0; lane < lanes; ++lane) {
        FootageLane& footage = summary->lanes[static_cast<size_t>(lane)];
        footage.channelNumber = lane;
        // Runs of 300 units (3 s) start every 600 (6 s), and each lane starts 37 units later than
        // the one before, so the lanes' edges fall at different times.
        for (int64_t t = kStart + lane * 37; t < kStart + kWeek; t += 600) {
            footage.video[0].push_back({t, t + 300});
            footage.audio[0].push_back({t, t + 300});
        }
        // Level 1 on joins gaps of 8 s and more: one run a lane.
        for (int32_t level = 1; level < kFootageLevels; ++level) {
            // Every level above 0 holds one run, from the first run's start to the last run's end;
            // video[0] is never empty here, because the loop above always pushes at least once.
            footage.video[level] = {{footage.video[0].front().first, footage.video[0].back().last}};
            footage.audio[level] = footage.video[level];
        }
    }
    summary->first = kStart;
    summary->last = kStart + kWeek;
    return summary;
}

std::unique_ptr<FootageSummary> Copy(const FootageSummary& summary)
{
    return std::make_unique<FootageSummary>(summary);
}

void PrintZooms(const char* what, TimelineStrip& strip)
{
    // One image is reused for every paint, so the timed loop measures render alone and not
    // allocation.
    QImage image(strip.size(), QImage::Format_ARGB32_Premultiplied);
    ShowWholeTimeline(strip.scale);
    const int64_t whole = strip.scale.viewSpan;
    // Each span is a twentieth of the one before, held at kTimelineMinSpan at the bottom, where
    // the break below ends the loop.
    for (int64_t span = whole;; span = std::max<int64_t>(span / 20, kTimelineMinSpan)) {
        // The view goes back to the whole before each zoom, so the factor span / whole is applied
        // from the same start and does not compound over steps.
        ShowWholeTimeline(strip.scale);
        ZoomTimelineAround(strip.scale, kStripWidth / 2.0, static_cast<double>(span) / whole);
        double best = 1e9;
        for (int i = 0; i < kPaints; ++i) {
            const auto start = std::chrono::steady_clock::now();
            strip.render(&image);
            best = std::min(best, SecondsSince(start));
        }
        printf("  %-22s span %12.2f s: %6.3f ms a paint  (target <= %.0f ms)\n", what,
               static_cast<double>(strip.scale.viewSpan) / 100.0, best * 1000.0, kTargetMs);
        if (span == kTimelineMinSpan) {
            break;
        }
    }
}

}  // namespace

bool PrintPaintFigures(int argc, char** argv, const FootageSummary& summary)
{
    // This must be set before the QApplication is built, so that Qt takes the offscreen platform
    // and needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const int32_t lanes = static_cast<int32_t>(summary.lanes.size());
    TimelineStrip strip;
    strip.resize(kStripWidth, TimelineStrip::PreferredHeight(lanes));
    printf("strip paint, %d lanes, %d x %d pixels (best of %d paints):\n", lanes, strip.width(), strip.height(),
           kPaints);
    // The strip takes ownership through a unique_ptr, so the caller's const summary is copied
    // rather than handed over.
    strip.SetSummary(Copy(summary), lanes);
    strip.SetPlayhead(summary.first + (summary.last - summary.first) / 3, false, false);
    PrintZooms("the recording", strip);
    strip.SetSummary(BrokenSummary(lanes), lanes);
    // The playhead is read back from the strip, because the broken summary's span is only known
    // once the strip holds it.
    strip.SetPlayhead(strip.Summary()->first + (strip.Summary()->last - strip.Summary()->first) / 3, false, false);
    PrintZooms("3 s on, 3 s off, a week", strip);
    return true;
}
