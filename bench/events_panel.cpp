/*
 * Measures, in an offscreen Qt application, how long the events panel takes to show an index, to
 * refilter its list by a text and by a camera, and to scroll and paint. Each figure is the best of
 * kBenchRepetitions runs, printed beside a 50 ms target. Every timed body changes the panel and
 * then lets queued events run, so work the change defers is counted too.
 */
#include "bench/events_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchTiming.h"
#include "ui/events/EventListModel.h"
#include "ui/events/EventsPanel.h"

namespace {

constexpr double kTargetMs = 50.0;

// Runs body kBenchRepetitions times, each followed by processEvents, and returns the fastest run
// in milliseconds; 1e9 seeds the minimum so the first run always replaces it.
template <typename Body>
double BestMs(Body body)
{
    double best = 1e9;
    for (int i = 0; i < kBenchRepetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        QApplication::processEvents();
        best = std::min(best, SecondsSince(start));
    }
    return best * 1000.0;
}

}  // namespace

bool PrintPanelFigures(int argc, char** argv, const EventIndex& index)
{
    // Set before the QApplication is made, so the panel can show and render without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    std::vector<int32_t> cameras;
    for (int32_t channel = 0; channel < 16; ++channel) {
        cameras.push_back(channel);
    }
    EventsPanel panel;
    panel.resize(kEventsPanelWidth, 600);
    panel.show();
    QApplication::processEvents();
    printf("events panel, %zu events, %d x %d pixels (best of %d):\n", index.events.size(), panel.width(),
           panel.height(), kBenchRepetitions);

    const double show = BestMs([&] { panel.SetIndex(std::make_unique<EventIndex>(index), cameras); });
    printf("  show the index:        %8.2f ms  (target <= %.0f ms)\n", show, kTargetMs);
    bool typed = false;
    const double filter = BestMs([&] {
        // Alternating between two texts means each repetition sets a text different from the one
        // before.
        panel.filterText->setText(typed ? QStringLiteral("zone 3") : QStringLiteral("zone 3 1"));
        typed = !typed;
    });
    printf("  filter by a text:      %8.2f ms  %d rows  (target <= %.0f ms)\n", filter, panel.model->rowCount(),
           kTargetMs);
    panel.filterText->clear();
    int camera = 0;
    // 1 + camera % 16 cycles through entries 1 to 16, e.g. runs 0, 1, 2 pick 1, 2, 3; entry 0 is
    // set again once the timing is done.
    const double byCamera = BestMs([&] { panel.filterCamera->setCurrentIndex(1 + camera++ % 16); });
    printf("  filter by a camera:    %8.2f ms  %d rows  (target <= %.0f ms)\n", byCamera, panel.model->rowCount(),
           kTargetMs);
    panel.filterCamera->setCurrentIndex(0);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    int row = 0;
    const double paint = BestMs([&] {
        // Each run moves a seventh of the rows further and wraps with the modulo, so each paint
        // shows another part of the list; e.g. 700 rows give rows 100, 200, ... 600, then 0.
        row += panel.model->rowCount() / 7;
        panel.list->scrollTo(panel.model->index(row % panel.model->rowCount(), 0));
        panel.render(&image);
    });
    printf("  scroll and paint:      %8.2f ms  (target <= %.0f ms)\n", paint, kTargetMs);
    return true;
}
