/*
 * Drives the storyboard panel. A change of the timeline's stretch, the board's size, the
 * every-camera box or the camera list rebuilds the tile grid after a short single-shot delay. Each
 * rebuild marks every tile's motion and events from the timeline strip and asks the picture supply
 * for one picture per tile. Each ask carries a tag that packs a generation counter with the tile
 * index, so Arrived drops pictures meant for an earlier board. Narrow pushes each stretch it
 * leaves onto a stack that Widen pops; GoToTile seeks through the view seeker.
 */
#include "app/StoryboardController.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "app/KeyBinding.h"
#include "app/PictureSupply.h"
#include "app/TimelineController.h"
#include "app/ViewSeeker.h"
#include "recording/CameraName.h"
#include "recording/CaptionText.h"
#include "ui/shell/SmallPictureImage.h"
#include "ui/storyboard/StoryboardBoard.h"
#include "ui/storyboard/StoryboardPanel.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

constexpr char kStoryboardShownKey[] = "view/storyboard";
constexpr int kRebuildDelayMs = 40;
constexpr int32_t kTagTileBits = 16;
// A tag holds the low 15 bits of generation shifted up 16 bits, ORed with the tile index.
// Generation 3 and tile 5 give 196613; masking recovers 5 and shifting recovers 3. Keeping 15 bits
// leaves the tag non-negative.
constexpr int32_t kTagTileMask = (1 << kTagTileBits) - 1;
// The board's tiles at most: a stretch cut finer than this shows nothing new.
constexpr int32_t kMostTiles = 400;
constexpr int32_t kStoryboardPanelWidth = 2 * kStoryboardTileWidth + 56;
// Below this stretch a tile's time shows its hundredths.
constexpr int64_t kFineStretch = 100 * 60 * 10;

// A tile's time, short enough for its width: the time of day when the stretch lies within one
// day (the stretch's label names it), else the day and the minute.
QString TileTime(int64_t time, int64_t first, int64_t last)
{
    const std::string caption = WallClockCaption(time);   // "Mar 05,2026 14:00:04.000"
    const size_t space = caption.rfind(' ');   // before the time of day
    // A caption without a space, or too short to hold a time of day after it, is shown whole.
    if (space == std::string::npos || caption.size() < space + 12) {
        return QString::fromStdString(caption);
    }
    const std::string day = caption.substr(0, space);
    const std::string clock = caption.substr(space + 1);
    // The day part is compared at the same length in the captions of the stretch's first and last
    // times. Only when both match does the tile show the time of day alone, with hundredths below
    // kFineStretch.
    if (WallClockCaption(first).substr(0, space) == day && WallClockCaption(last).substr(0, space) == day) {
        return QString::fromStdString(clock.substr(0, last - first < kFineStretch ? 11 : 8));
    }
    // Otherwise the tile shows the first six characters (the month and day in the sample above)
    // and the hour and minute.
    return QString::fromStdString(caption.substr(0, 6) + ' ' + clock.substr(0, 5));
}

}  // namespace

StoryboardController::StoryboardController(QWidget* window, QWidget* parent, PictureSupply* supply,
                                           TimelineController* timeline, ViewSeeker* seeker,
                                           std::function<int32_t()> selectedView, std::function<int64_t()> playhead)
    : QObject(window),
      panel(new StoryboardPanel(parent)),
      supply(supply),
      timeline(timeline),
      seeker(seeker),
      selectedView(std::move(selectedView)),
      playhead(std::move(playhead)),
      part(panel, kStoryboardShownKey, false),
      rebuildSoon(new QTimer(this))
{
    panel->setMinimumWidth(kStoryboardPanelWidth);
    rebuildSoon->setSingleShot(true);
    rebuildSoon->setInterval(kRebuildDelayMs);
    connect(rebuildSoon, &QTimer::timeout, this, [this] { Rebuild(); });
    // Changes while the panel is hidden start nothing. Restarting a running timer pushes the
    // rebuild back another 40 ms, so a burst ends in one Rebuild.
    const auto soon = [this] {
        if (part.Shown()) {
            rebuildSoon->start();
        }
    };
    connect(timeline->Strip(), &TimelineStrip::viewChanged, this, soon);
    connect(panel->board, &StoryboardBoard::resized, this, soon);
    connect(panel->everyCamera, &QCheckBox::toggled, this, soon);
    connect(panel->board, &StoryboardBoard::tileClicked, this, [this](int tile) { GoToTile(tile); });
    connect(panel->board, &StoryboardBoard::narrowAsked, this, [this](int tile) { Narrow(tile); });
    connect(panel->board, &StoryboardBoard::widenAsked, this, [this] { Widen(); });
    connect(panel->close, &QPushButton::clicked, this, [this] { SetShown(false); });
    // The supply may outlive this (or go first, as the window's children go): it is told of
    // neither, and a picture arriving after this is gone finds no one.
    supply->SetReceiver(kPictureGroupBoard, [alive = QPointer<StoryboardController>(this)](int32_t tag, int32_t result, const SmallPicture& picture) {
        if (alive) {
            alive->Arrived(tag, result, picture);
        }
    });
    BindKeys(window, {QKeySequence(Qt::Key_B)}, [this] { SetShown(!part.Shown()); });
    BindKeys(window, {QKeySequence(Qt::Key_Backspace)}, [this] {
        if (part.Shown()) {
            Widen();
        }
    });
}

StoryboardController::~StoryboardController() = default;

void StoryboardController::SetShown(bool show)
{
    // Showing rebuilds soon; hiding sends the board group an empty ask list. Nothing happens, the
    // signal included, when the state is unchanged.
    if (part.SetShown(show)) {
        if (show) {
            rebuildSoon->start();
        } else {
            supply->Ask(kPictureGroupBoard, {});
        }
        emit shownChanged(show);
    }
}

void StoryboardController::SetCameras(std::vector<int32_t> lanes)
{
    cameras = std::move(lanes);
    // The narrowing history starts over with a new camera list.
    widerStretches.clear();
    if (part.Shown()) {
        rebuildSoon->start();
    }
}

void StoryboardController::Clear()
{
    cameras.clear();
    spans.clear();
    tileLanes.clear();
    pictureTimes.clear();
    widerStretches.clear();
    // Bumping the generation makes any picture still on its way for the old board fail Arrived's
    // tag check.
    ++generation;
    supply->Ask(kPictureGroupBoard, {});
    panel->board->SetGrid(0, 1, {});
    panel->stretch->clear();
}

void StoryboardController::Rebuild()
{
    // The generation is bumped before the early return, so pictures asked for the previous board
    // are dropped even when nothing is drawn.
    ++generation;
    int64_t first = 0;
    int64_t last = 0;
    if (!part.Shown() || cameras.empty() || !timeline->Strip()->ShownStretch(&first, &last) || last <= first) {
        return;
    }
    StoryboardBoard* board = panel->board;
    const bool every = panel->everyCamera->isChecked();
    const int32_t columns = board->ColumnsThatFit();
    int32_t rows = every ? static_cast<int32_t>(cameras.size()) : board->RowsThatFit();
    // Rows times columns stays at or below kMostTiles, which keeps every tile index within the
    // tag's 16 bits. For example, 16 cameras with 5 columns fit as 80 tiles, while 200 cameras
    // with 5 columns are cut to 80 rows.
    rows = std::max(1, std::min(rows, kMostTiles / columns));
    const int32_t selected = selectedView ? selectedView() : -1;
    // An out-of-range or absent selection falls back to lane 0.
    const int32_t lane = selected >= 0 && selected < static_cast<int32_t>(cameras.size()) ? selected : 0;

    // Every camera: the same spans in each row; one camera: the spans run through the rows.
    const std::vector<StoryboardSpan> cut = StoryboardSpans(first, last, every ? columns : rows * columns);
    spans.clear();
    tileLanes.clear();
    std::vector<QString> names;
    // In every-camera mode the same cut is copied once per row, with the row as its lane, so tile
    // r*columns+c is camera r's span c. Otherwise the cut already holds rows*columns spans, all on
    // the selected lane.
    for (int32_t row = 0; row < (every ? rows : 1); ++row) {
        for (const StoryboardSpan& span : cut) {
            spans.push_back(span);
            tileLanes.push_back(every ? row : lane);
        }
        if (every) {
            names.push_back(QString::fromStdString(CameraName(cameras[static_cast<size_t>(row)])));
        }
    }
    // -1 marks tiles whose picture has not come; GoToTile then uses the span's instant.
    pictureTimes.assign(spans.size(), -1);
    board->SetGrid(every ? rows : rows, columns, std::move(names));
    for (size_t tile = 0; tile < spans.size(); ++tile) {
        MarkTile(tile, tileLanes[tile]);
    }
    panel->stretch->setText(
        QStringLiteral("%1 – %2%3")
            .arg(QString::fromStdString(WallClockCaption(first)), QString::fromStdString(WallClockCaption(last)),
                 every ? QString() : QStringLiteral(", ") + QString::fromStdString(CameraName(cameras[static_cast<size_t>(lane)]))));

    // Nearest the playhead first (the middle when it is elsewhere).
    int64_t centre = playhead ? playhead() : -1;
    if (centre < first || centre > last) {
        centre = first + (last - first) / 2;
    }
    std::vector<size_t> order(spans.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The stable sort keeps tile order among tiles equally far from the centre, so asks go out
    // nearest first and in tile order on ties.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::llabs(spans[a].instant - centre) < std::llabs(spans[b].instant - centre);
    });
    std::vector<PictureAsk> asks;
    for (const size_t tile : order) {
        asks.push_back(PictureAsk{cameras[static_cast<size_t>(tileLanes[tile])], spans[tile].instant,
                                  kStoryboardTileWidth,
                                  ((generation & 0x7FFF) << kTagTileBits) | static_cast<int32_t>(tile)});
    }
    supply->Ask(kPictureGroupBoard, std::move(asks));
}

void StoryboardController::MarkTile(size_t tile, int32_t lane)
{
    const StoryboardSpan& span = spans[tile];
    StoryboardTile shown;
    // Tile times are judged against the whole board's stretch, from the first span's start to the
    // last span's end.
    shown.text = TileTime(span.instant, spans.front().first, spans.back().last);
    const TimelineStrip* strip = timeline->Strip();
    // A lane the strip has no motion for gets no motion mark. Motion needs a sample inside the
    // half-open span at kStoryboardMotionLevel or above.
    if (lane < static_cast<int32_t>(strip->Motion().size())) {
        for (const TimelineActivity& activity : strip->Motion()[static_cast<size_t>(lane)]) {
            if (activity.time >= span.first && activity.time < span.last && activity.level >= kStoryboardMotionLevel) {
                shown.motion = true;
                break;
            }
        }
    }
    for (const TimelineMark& mark : strip->Marks()) {
        // An event counts for the tile on its lane where it begins.
        if (mark.lane == lane && mark.first >= span.first && mark.first < span.last) {
            shown.event = true;
            break;
        }
    }
    panel->board->SetTile(static_cast<int32_t>(tile), std::move(shown));
}

void StoryboardController::Arrived(int32_t tag, int32_t result, const SmallPicture& picture)
{
    const int32_t tile = tag & kTagTileMask;
    // A picture tagged for another generation, or beyond the current tile count, is ignored.
    if ((tag >> kTagTileBits) != (generation & 0x7FFF) || tile >= panel->board->TileCount()) {
        return;
    }
    StoryboardTile shown = panel->board->Tile(tile);
    shown.pending = false;
    if (result == kPictureOk) {
        // On any result other than kPictureOk, the tile keeps its former picture but is no longer
        // pending.
        shown.picture = ImageOfSmallPicture(picture);
    }
    // A picture says its own time; a damaged one is a placeholder with the time it would have had.
    if (picture.time >= 0) {
        shown.text = TileTime(picture.time, spans.front().first, spans.back().last);
        pictureTimes[static_cast<size_t>(tile)] = picture.time;
    }
    panel->board->SetTile(tile, std::move(shown));
}

void StoryboardController::GoToTile(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= spans.size() || seeker == nullptr || !seeker->Opened()) {
        return;
    }
    const int64_t time = pictureTimes[static_cast<size_t>(index)];
    // Asks the seeker for the picture's own time when one came, else the span's instant, with
    // exact set.
    seeker->ToTime(time >= 0 ? time : spans[static_cast<size_t>(index)].instant, true);
}

void StoryboardController::Narrow(int32_t index)
{
    int64_t first = 0;
    int64_t last = 0;
    if (index < 0 || static_cast<size_t>(index) >= spans.size() || !timeline->Strip()->ShownStretch(&first, &last)) {
        return;
    }
    int64_t narrowFirst = 0;
    int64_t narrowLast = 0;
    NarrowStoryboard(first, last, spans[static_cast<size_t>(index)], &narrowFirst, &narrowLast);
    // When NarrowStoryboard leaves the stretch unchanged, nothing is pushed, so Widen never pops a
    // no-op.
    if (narrowFirst == first && narrowLast == last) {
        return;   // as narrow as it goes
    }
    // The current stretch is pushed before moving, so Widen can return to it exactly.
    widerStretches.emplace_back(first, last);
    timeline->Strip()->ShowStretch(narrowFirst, narrowLast);
}

void StoryboardController::Widen()
{
    int64_t first = 0;
    int64_t last = 0;
    if (!timeline->Strip()->ShownStretch(&first, &last)) {
        return;
    }
    if (!widerStretches.empty()) {
        const auto wider = widerStretches.back();
        widerStretches.pop_back();
        timeline->Strip()->ShowStretch(wider.first, wider.second);
        return;
    }
    // Never narrowed here: four times as wide around the middle, as far as the recording goes.
    const int64_t middle = first + (last - first) / 2;
    // For example, a stretch of 1000 around 5000 becomes 5000 ± 1000 × kStoryboardNarrowing / 2.
    const int64_t half = (last - first) * kStoryboardNarrowing / 2;
    timeline->Strip()->ShowStretch(middle - half, middle + half);
}
