/*
 * Runs the motion search. On Load, a loader thread reads from a cache, or builds, one motion index
 * per grid camera. The key-frame pass is shown as soon as it ends, and the every-picture result
 * when the thread finishes. Rectangles drawn on a view become that camera's query. Query gathers
 * the intervals of all cameras, sorts them by start and feeds the panel's results, the timeline's
 * marks and the session's play-only ranges. GoToResult, GoToAdjacent and ShownStretches then read
 * those results. Clear stops the loader before anything is reset.
 */
#include "app/MotionController.h"

#include <algorithm>
#include <cmath>

#include "app/KeyBinding.h"
#include "app/TimelineController.h"
#include "app/ViewSeeker.h"
#include "export/ChannelExport.h"
#include "motion/MotionCache.h"
#include "motion/MotionIndexBuilder.h"
#include "motion/MotionQueryText.h"
#include "platform/ThreadNiceness.h"
#include "playback/PlayerSession.h"
#include "recording/CameraName.h"
#include "recording/CaptionText.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingIdentity.h"
#include "store/CacheDatabase.h"
#include "ui/motion/MotionPanel.h"
#include "ui/timeline/TimelineStrip.h"
#include "ui/views/CCamera.h"
#include "ui/views/CCameraWindow.h"

namespace {

// Below playback's threads: the index waits, the pictures do not.
constexpr int kBuildNiceness = 10;

}  // namespace

MotionController::MotionController(QWidget* window, QWidget* parent, PlayerSession* session, ViewSeeker* seeker,
                                   CCameraWindow* grid, TimelineController* timeline,
                                   std::function<int32_t()> commandView)
    : QObject(window),
      panel(new MotionPanel(parent)),
      session(session),
      seeker(seeker),
      grid(grid),
      timeline(timeline),
      commandView(std::move(commandView))
{
    // Starts hidden until SearchIn or a listener of shownChanged brings it up.
    panel->hide();
    connect(panel, &MotionPanel::queryChanged, this, [this] { Query(); });
    connect(panel, &MotionPanel::playMotionOnlyChanged, this, [this] { ApplyPlayMotionOnly(); });
    connect(panel, &MotionPanel::resultActivated, this, [this](int32_t row) { GoToResult(row); });
    connect(panel, &MotionPanel::closeClicked, this, [this] { SetShown(false); });
    connect(panel, &MotionPanel::clearRegionsClicked, this, [this] {
        // searchView is -1 when no view is being searched; the lambda acts only when the grid
        // returns a view.
        if (CCamera* view = this->grid->View(searchView)) {
            view->regionDrawing.Clear();
            view->update();
        }
    });
    // Shift+M starts rectangle drawing in the view the commands act on.
    BindKeys(window, {QKeySequence(Qt::SHIFT | Qt::Key_M)}, [this] { SearchIn(this->commandView()); });
    BindKeys(window, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)}, [this] { GoToAdjacent(1); });
    BindKeys(window, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)}, [this] { GoToAdjacent(-1); });
}

MotionController::~MotionController()
{
    // Stopped before members are destroyed, because the loader thread runs BuildAll against this
    // object.
    loader.Stop();
}

void MotionController::SetShown(bool show)
{
    if (!show) {
        // Walks the views until the grid returns null. Drawing ends but the drawn regions and
        // their query stay.
        for (int32_t i = 0; CCamera* view = grid->View(i); ++i) {
            view->regionDrawing.End();
        }
        searchView = -1;
    }
    if (show != shown) {
        shown = show;
        emit shownChanged(shown);
    }
}

void MotionController::Load(const RecordingSet* opened, const std::string& media, const std::string& index,
                            std::vector<int32_t> gridCameras, bool same)
{
    // With same, a complete index or one still being built is kept and only the query reruns.
    if (same && (complete || loader.Building())) {
        Query();
        return;
    }
    // Clear stops the previous loader before set, paths and cameras are replaced, because BuildAll
    // reads them on its thread.
    Clear();
    set = opened != nullptr ? *opened : RecordingSet{};
    mediaPath = media;
    indexPath = index;
    cameras = std::move(gridCameras);
    // One empty index per camera keeps lanes in grid order until a pass arrives.
    indexes.assign(cameras.size(), MotionIndex{});
    loader.Start([this](ScanProgress* progress) { return BuildAll(progress); }, this,
                 [this] {
                     // When the product cannot be taken, complete stays false and indexes keep
                     // whatever the first pass gave, so ShowProgress then reports failure.
                     if (loader.TakeProduct(building, built)) {
                         indexes = *built;
                         complete = true;
                     }
                     ShowActivity();
                     ShowProgress();
                     Query();
                 },
                 [this] {
                     TakeFirstPass();
                     ShowProgress();
                 });
    ShowProgress();
}

void MotionController::StopLoading()
{
    loader.Stop();
}

void MotionController::Clear()
{
    loader.Stop();
    indexes.clear();
    found.clear();
    regions.clear();
    complete = false;
    lastResult = -1;
    {
        // firstPass is the one member the build thread writes, so every access holds the lock.
        std::lock_guard<std::mutex> guard(firstPassLock);
        firstPass.reset();
    }
    for (int32_t i = 0; CCamera* view = grid->View(i); ++i) {
        view->regionDrawing.End();
        view->regionDrawing.Clear();
    }
    searchView = -1;
    panel->Clear();
    timeline->Strip()->SetMotion({});
    timeline->Strip()->SetMotionFound({});
    timeline->Strip()->SetMotionProgress(std::string());
    ApplyPlayMotionOnly();
}

// On the loader's thread: what the cache holds, and the rest built and kept there.
int32_t MotionController::BuildAll(ScanProgress* progress)
{
    // Niceness 10 puts the build below playback's threads.
    SetThisThreadNiceness(kBuildNiceness);
    auto result = std::make_unique<std::vector<MotionIndex>>(cameras.size());
    std::string identity;
    // Identity comes from the paths, or from the set when it has parts. Without one, the cache is
    // never opened, so Available stays false below.
    const bool identified = (set.parts.empty() ? RecordingIdentity(mediaPath, indexPath, &identity)
                                               : RecordingSetIdentity(set, &identity)) == 0;
    CacheDatabase cache;
    if (identified) {
        cache.Open();   // one set aside says so in the log; the build goes on without it
    }
    std::vector<int32_t> missing;
    std::vector<size_t> places;
    for (size_t i = 0; i < cameras.size(); ++i) {
        MotionIndex& index = (*result)[i];
        index.channel = cameras[i];
        // A cached index is reused only if it covers every picture; a key-frame-only entry is
        // rebuilt. Example: with cameras {3, 8, 4} and only 8 fully cached, missing is {3, 4} and
        // places is {0, 2}.
        if (!cache.Available() || !LoadCachedMotionIndex(cache, identity, cameras[i], &index) ||
            index.pass != MotionPass::kEveryPicture) {
            index = MotionIndex{};
            index.channel = cameras[i];
            missing.push_back(cameras[i]);
            places.push_back(i);
        }
    }
    if (!missing.empty()) {
        const MotionReaderOpener open = [this](MediaFileMng& reader) {
            return set.parts.empty() ? reader.Open(mediaPath.c_str(), indexPath.c_str()) : reader.OpenSet(set, false);
        };
        // Runs on the build thread when a pass ends. Only the key-frame pass is used: it is merged
        // with the cached indexes in grid order and handed over under the lock.
        const MotionPassEnded passEnded = [&](MotionPass pass, const std::vector<MotionIndex>& got) {
            if (pass != MotionPass::kKeyFrames) {
                return;
            }
            auto first = std::make_unique<std::vector<MotionIndex>>(*result);
            for (size_t j = 0; j < places.size(); ++j) {
                (*first)[places[j]] = got[j];
            }
            std::lock_guard<std::mutex> guard(firstPassLock);
            firstPass = std::move(first);
        };
        std::vector<MotionIndex> got;
        const int32_t code = BuildMotionIndexes(open, missing, MotionPass::kEveryPicture, 1, progress, passEnded, &got);
        // A failed build returns its code without setting building, so even the cached indexes are
        // not delivered.
        if (code != kMotionBuildOk) {
            return code;
        }
        for (size_t j = 0; j < places.size(); ++j) {
            (*result)[places[j]] = std::move(got[j]);
            if (cache.Available()) {
                // Only freshly built indexes are written back; cached ones are already there.
                KeepMotionIndex(cache, identity, (*result)[places[j]]);
            }
        }
    }
    // The finished callback picks this up through TakeProduct.
    building = std::move(result);
    return 0;
}

void MotionController::TakeFirstPass()
{
    std::unique_ptr<std::vector<MotionIndex>> first;
    {
        std::lock_guard<std::mutex> guard(firstPassLock);
        // Taken under the lock, then applied without it, so the build thread never waits on the UI
        // work.
        first = std::move(firstPass);
    }
    // Ignored once complete, so a late key-frame pass cannot overwrite the full index.
    if (first != nullptr && !complete) {
        indexes = std::move(*first);
        ShowActivity();
        Query();
    }
}

void MotionController::ShowActivity()
{
    std::vector<std::vector<TimelineActivity>> lanes(indexes.size());
    for (size_t lane = 0; lane < indexes.size(); ++lane) {
        lanes[lane].reserve(indexes[lane].pictures.size());
        for (const MotionPicture& picture : indexes[lane].pictures) {
            // A picture's level is its strongest cell; pictures whose cells are all 0 add no
            // activity.
            const uint8_t level = *std::max_element(std::begin(picture.cells), std::end(picture.cells));
            if (level > 0) {
                lanes[lane].push_back(TimelineActivity{picture.time, level});
            }
        }
    }
    timeline->Strip()->SetMotion(std::move(lanes));
}

void MotionController::ShowProgress()
{
    if (loader.Building()) {
        const double fraction = loader.Fraction();
        const bool keys = fraction < 0.5;
        // The first half of the fraction is the key-frame pass and the second half is every
        // picture, each scaled to 0–100. Example: 0.75 becomes (0.75 − 0.5) × 200 = 50, shown as
        // "every picture, 50 %".
        const int percent = static_cast<int>(std::lround((keys ? fraction : fraction - 0.5) * 200));
        const std::string text = (keys ? "Indexing motion: key frames, " : "Indexing motion: every picture, ") +
                                 std::to_string(std::clamp(percent, 0, 100)) + " %";
        panel->SetProgress(text);
        timeline->Strip()->SetMotionProgress(text);
        return;
    }
    timeline->Strip()->SetMotionProgress(std::string());
    size_t pictures = 0;
    for (const MotionIndex& index : indexes) {
        pictures += index.pictures.size();
    }
    // Any state that is neither building nor complete, including a stopped load, reads as the
    // failure text.
    panel->SetProgress(complete ? "Motion index ready: " + std::to_string(pictures) + " pictures analysed"
                                : std::string("The motion index could not be built"));
}

void MotionController::SearchIn(int32_t viewIndex)
{
    CCamera* view = grid->View(viewIndex);
    // A view needs a camera and a place in the cameras list, or its regions could not be matched
    // to an index.
    if (view == nullptr || !view->HasCamera() || viewIndex >= static_cast<int32_t>(cameras.size())) {
        return;
    }
    // Only one view draws at a time; earlier views keep their rectangles.
    for (int32_t i = 0; CCamera* other = grid->View(i); ++i) {
        other->regionDrawing.End();
    }
    searchView = viewIndex;
    view->regionDrawing.Begin(
        [this, viewIndex](const std::vector<MotionRegion>& drawn) { RegionsChanged(viewIndex, drawn); });
    panel->SetRegionText("Drag rectangles on " + CameraName(cameras[static_cast<size_t>(viewIndex)]) +
                         "'s picture. Each camera with rectangles is searched.");
    SetShown(true);
    ShowProgress();
}

void MotionController::RegionsChanged(int32_t view, const std::vector<MotionRegion>& drawn)
{
    if (drawn.empty()) {
        // An empty drawing removes the view's entry, so that camera is no longer searched.
        regions.erase(view);
    } else {
        regions[view] = drawn;
    }
    Query();
}

MotionQuery MotionController::PanelQuery() const
{
    MotionQuery query;
    query.sensitivity = panel->Sensitivity();
    query.minHundredths = panel->MinHundredths();
    return query;
}

void MotionController::Query()
{
    found.clear();
    MotionQuery query = PanelQuery();
    for (const auto& [view, drawn] : regions) {
        // Views without an index yet, for example before a load, are skipped.
        if (view < 0 || view >= static_cast<int32_t>(indexes.size())) {
            continue;
        }
        query.regions = drawn;
        std::vector<MotionInterval> intervals;
        FindMotion(indexes[static_cast<size_t>(view)], query, &intervals);
        for (const MotionInterval& interval : intervals) {
            found.push_back(Found{view, interval});
        }
    }
    // Stable, so intervals with the same start keep the order they were gathered in.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.interval.firstTime < b.interval.firstTime; });
    std::vector<MotionResultRow> rows;
    for (const Found& result : found) {
        // Rows follow found's order, so a panel row number is a position in found, which
        // GoToResult relies on.
        rows.push_back(MotionResultRow{CameraName(cameras[static_cast<size_t>(result.view)]),
                                       WallClockCaption(result.interval.firstTime), WallClockCaption(result.interval.lastTime),
                                       result.interval.peak});
    }
    panel->SetResults(rows);
    std::vector<TimelineMark> marks;
    for (const Found& result : found) {
        marks.push_back(TimelineMark{result.view, result.interval.firstTime, result.interval.lastTime, std::string()});
    }
    timeline->Strip()->SetMotionFound(std::move(marks));
    // New results invalidate the remembered row.
    lastResult = -1;
    ApplyPlayMotionOnly();
}

bool MotionController::ShownStretches(std::vector<ExportStretch>* stretches, std::string* source) const
{
    stretches->clear();
    // Export stretches exist only while the panel is shown and has results.
    if (!shown || found.empty()) {
        return false;
    }
    for (const Found& result : found) {
        if (result.view >= 0 && result.view < static_cast<int32_t>(cameras.size())) {
            stretches->push_back(ExportStretch{cameras[static_cast<size_t>(result.view)], result.interval.firstTime,
                                               result.interval.lastTime});
        }
    }
    // One query per camera with rectangles, all at the panel's sensitivity and duration.
    MotionQuery query = PanelQuery();
    std::string text = "motion search:";
    const char* between = " ";
    // Builds text such as "motion search: <camera> (<query>), <camera> (<query>)", one part per
    // camera with rectangles.
    for (const auto& [view, drawn] : regions) {
        if (view < 0 || view >= static_cast<int32_t>(cameras.size())) {
            continue;
        }
        query.regions = drawn;
        text += between + CameraName(cameras[static_cast<size_t>(view)]) + " (" + MotionQueryText(query) + ")";
        between = ", ";
    }
    *source = text;
    // False when every result fell outside the cameras list.
    return !stretches->empty();
}

void MotionController::ApplyPlayMotionOnly()
{
    if (session == nullptr || !session->Opened()) {
        return;
    }
    std::vector<PlayRange> ranges;
    // With the option off, an empty list is passed.
    if (panel->PlayMotionOnly()) {
        for (const Found& result : found) {
            ranges.push_back(PlayRange{result.interval.firstTime, result.interval.lastTime});
        }
    }
    session->PlayOnly(std::move(ranges));
}

void MotionController::GoToResult(int32_t row)
{
    // Also absorbs the -1 and out-of-range rows that GoToAdjacent can produce.
    if (row < 0 || row >= static_cast<int32_t>(found.size()) || seeker == nullptr || !seeker->Opened()) {
        return;
    }
    const MotionInterval& interval = found[static_cast<size_t>(row)].interval;
    lastResult = row;
    panel->SelectResult(row);
    seeker->ToRecord(interval.firstRecord, interval.firstTime, true);
}

void MotionController::GoToAdjacent(int32_t direction)
{
    if (found.empty()) {
        return;
    }
    // From the interval last gone to while the views have not moved off it, else from the instant.
    const int64_t instant = session != nullptr ? session->State().instant : -1;
    int32_t row = -1;
    // Still on the last result's start, so step by row. Example: with starts {100, 250, 400},
    // lastResult 1 and instant 250 give row 2. Past either end, GoToResult ignores the row.
    if (lastResult >= 0 && found[static_cast<size_t>(lastResult)].interval.firstTime == instant) {
        row = lastResult + direction;
    } else if (direction > 0) {
        // Otherwise the first start strictly after the instant: instant 300 gives row 2.
        const auto next = std::find_if(found.begin(), found.end(),
                                       [instant](const Found& result) { return result.interval.firstTime > instant; });
        row = next != found.end() ? static_cast<int32_t>(next - found.begin()) : -1;
    } else {
        // Backwards, the last start strictly before the instant: instant 300 gives row 1.
        for (int32_t i = static_cast<int32_t>(found.size()) - 1; i >= 0; --i) {
            if (found[static_cast<size_t>(i)].interval.firstTime < instant) {
                row = i;
                break;
            }
        }
    }
    GoToResult(row);
}
