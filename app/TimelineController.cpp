#include "app/TimelineController.h"

#include <QMenu>
#include <QSettings>

#include "app/KeyBinding.h"
#include "app/ViewSeeker.h"
#include "playback/PlayerSession.h"
#include "recording/RecordingSet.h"
#include "ui/views/CameraWindowOwner.h"

namespace {

constexpr char kTimelineShownKey[] = "view/timeline";
constexpr char kFoldGapsKey[] = "view/timelineFoldGaps";

}  // namespace

TimelineController::TimelineController(QWidget* window, QWidget* parent, ViewSeeker* seeker)
    : QObject(parent), strip(new TimelineStrip(parent)), part(strip, kTimelineShownKey, true)
{
    strip->setToolTip(QString());
    // The strip is sized for zero lanes until Load fits it to the recording.
    FitLanes(0);
    connect(strip, &TimelineStrip::seekRequested, this,
            [seeker](qint64 time, bool exact) { seeker->ToTime(time, exact); });
    // Gaps fold unless the user turned it off: a folded gap still says how long it is.
    strip->SetFoldGaps(QSettings().value(QString::fromLatin1(kFoldGapsKey), true).toBool());
    connect(strip, &TimelineStrip::foldGapsChanged, this,
            [](bool fold) { QSettings().setValue(QString::fromLatin1(kFoldGapsKey), fold); });
    // The window's own items stay within reach on the strip's menu, as on a view's.
    if (auto* owner = dynamic_cast<CameraWindowOwner*>(window)) {
        connect(strip, &TimelineStrip::menuFilling, this, [owner](QMenu* menu) {
            menu->addSeparator();
            owner->AddWindowActions(menu);
        });
    }

    BindKeys(window, {QKeySequence(Qt::Key_T)}, [this] { SetShown(!part.Shown()); });
    BindKeys(window, {QKeySequence(Qt::Key_I), QKeySequence(Qt::Key_BracketLeft)}, [this] { MarkRangeStart(); });
    BindKeys(window, {QKeySequence(Qt::Key_O), QKeySequence(Qt::Key_BracketRight)}, [this] { MarkRangeEnd(); });
}

void TimelineController::SetShown(bool show)
{
    if (part.SetShown(show)) {
        emit shownChanged(show);
    }
}

void TimelineController::FitLanes(int32_t lanes)
{
    strip->SetPreferredLanes(lanes);
}

void TimelineController::Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath,
                              int32_t lanes, bool same)
{
    // The lanes are fitted before the early return, so a reopened recording with a different lane
    // count still resizes the strip.
    FitLanes(lanes);
    // The same recording with a summary already read is not read again.
    if (same && strip->Summary() != nullptr) {
        return;
    }
    if (set != nullptr) {
        strip->LoadSet(*set, lanes);
    } else {
        strip->Load(mediaPath, indexPath, lanes);
    }
}

void TimelineController::FollowPlayhead(const PlayerState& state)
{
    if (!state.opened || state.instant < 0) {
        return;   // nothing with a time shown yet: the playhead stands where it is
    }
    strip->SetPlayhead(state.instant, state.playing, state.direction == kPlayBackward);
}
