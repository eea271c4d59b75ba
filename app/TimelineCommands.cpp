// The main dialog's timeline: the strip between the grid and the controls, shown or hidden and
// remembered between runs, its seeks (the one synchronised seek every other command uses), its
// playhead following the position reports, and the marked range's keys.
#include <QSettings>
#include <algorithm>

#include "app/CKvrPlayerDlg.h"
#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "ui/events/EventsPanel.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

constexpr char kTimelineShownKey[] = "view/timeline";

}  // namespace

void CKvrPlayerDlg::SetUpTimeline()
{
    m_timeline = new TimelineStrip(this);
    // The strip starts shown on the first run; later runs read what ShowWindowPart last stored
    // under the same key.
    m_bTimelineShown = QSettings().value(QString::fromLatin1(kTimelineShownKey), true).toBool();
    m_timeline->setVisible(m_bTimelineShown);
    connect(m_timeline, &TimelineStrip::seekRequested, this,
            [this](qint64 time, bool exact) { GoToTime(time, exact); });
    m_timeline->setToolTip(QString());

    BindKeys({QKeySequence(Qt::Key_T)}, [this] { OnToggleTimeline(); });
    BindKeys({QKeySequence(Qt::Key_I), QKeySequence(Qt::Key_BracketLeft)}, [this] { OnMarkRangeStart(); });
    BindKeys({QKeySequence(Qt::Key_O), QKeySequence(Qt::Key_BracketRight)}, [this] { OnMarkRangeEnd(); });
}

void CKvrPlayerDlg::SetTimelineShown(bool shown)
{
    ShowWindowPart(m_timeline, &m_bTimelineShown, kTimelineShownKey, shown);
}

void CKvrPlayerDlg::ShowWindowPart(QWidget* part, bool* shownFlag, const char* key, bool shown)
{
    // A null part or an unchanged state writes nothing and skips the relayout.
    if (part == nullptr || shown == *shownFlag) {
        return;
    }
    *shownFlag = shown;
    part->setVisible(shown);
    QSettings().setValue(QString::fromLatin1(key), shown);
    // Lays the dialog out again at its current size, since TimelineHeight now returns a different
    // height.
    OnSize(width(), height());
}

int CKvrPlayerDlg::TimelineHeight() const
{
    if (m_timeline == nullptr || !m_bTimelineShown) {
        return 0;
    }
    // Passes CameraCount to PreferredHeight, so the height tracks the number of cameras.
    return TimelineStrip::PreferredHeight(CameraCount());
}

int32_t CKvrPlayerDlg::CameraCount() const
{
    const int32_t views = m_wndCameraWindow.viewCount.load();
    const QelSmartHandler* handler = HandlerOf(m_pPlaybackEngine);
    if (m_bOpened == 0 || handler == nullptr) {
        return views;
    }
    // With a recording open, the handler's channel count is capped by the view count and floored
    // at zero: 16 channels with 9 views gives 9. Before opening, the view count stands alone.
    return std::max(std::min(handler->mediaFileMng.channelCount, views), 0);
}

void CKvrPlayerDlg::LoadTimeline()
{
    if (m_timeline == nullptr || m_events == nullptr) {
        return;
    }
    // Play after Stop opens the same recording again: what was read of it stands.
    const std::string key = RecordingKey();
    // The recording key decides sameness. The strip reloads when the key changed or nothing has
    // been loaded yet, and the events do the same.
    const bool same = m_strTimelineMedia == key;
    m_strTimelineMedia = key;
    if (!same || m_timeline->Summary() == nullptr) {
        // A recording set loads through LoadSet; otherwise the media and index paths go to Load.
        if (m_bSet != 0) {
            m_timeline->LoadSet(m_recordingSet, CameraCount());
        } else {
            m_timeline->Load(m_strMediaPath, m_strIndexPath, CameraCount());
        }
    }
    if (!same || m_events->Index() == nullptr) {
        LoadEvents();
    } else {
        // For the same recording with its events already read, only the marks are redrawn.
        ShowEventMarks();
    }
    OnSize(width(), height());
}

void CKvrPlayerDlg::UpdatePlayhead()
{
    const QelSmartHandler* handler = HandlerOf(m_pPlaybackEngine);
    if (m_timeline == nullptr || m_bOpened == 0 || handler == nullptr) {
        return;
    }
    const int64_t time = handler->shownTime.load();
    if (time < 0) {
        return;   // nothing with a time shown yet: the playhead stands where it is
    }
    const QelSmartControlThread* control = m_pPlaybackEngine->controlThread;
    // Counts as playing only while the control thread runs, outside step mode and outside navigate
    // mode. The strip and the events panel get the same flag.
    const bool playing = control != nullptr && control->Status() == kThreadRunning && handler->stepMode.load() == 0 &&
                         handler->playMode.load() != kPlayNavigate;
    // Backward play mode alone sets backwards; playing is not required.
    const bool backwards = handler->playMode.load() == kPlayBackward;
    m_timeline->SetPlayhead(time, playing, backwards);
    if (m_events != nullptr) {
        m_events->SetPlayhead(time, playing);
    }
}

void CKvrPlayerDlg::OnMarkRangeStart()
{
    if (m_timeline != nullptr) {
        m_timeline->MarkStartAtPlayhead();
    }
}

void CKvrPlayerDlg::OnMarkRangeEnd()
{
    if (m_timeline != nullptr) {
        m_timeline->MarkEndAtPlayhead();
    }
}

bool CKvrPlayerDlg::OnClearMarkedRange()
{
    // False with no strip; otherwise whatever the strip reports.
    return m_timeline != nullptr && m_timeline->ClearMarkedRange();
}

bool CKvrPlayerDlg::MarkedRange(int64_t* from, int64_t* to) const
{
    // Without a strip there is no range, and from and to are left as they were.
    return m_timeline != nullptr && m_timeline->MarkedRange(from, to);
}
