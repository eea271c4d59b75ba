// Going to a typed time: every view to the instant asked for, through the one synchronised seek.
#include "app/CKvrPlayerDlg.h"
#include "app/GoToTimeDialog.h"
#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "recording/CaptionText.h"
#include "recording/RecordTimes.h"
#include "ui/views/CCamera.h"

void CKvrPlayerDlg::OnGoToTime()
{
    if (m_bOpened == 0) {
        return;
    }
    const int32_t view = CommandViewIndex();
    CCamera* camera = view >= 0 ? m_wndCameraWindow.View(view) : nullptr;
    std::string caption = camera != nullptr ? camera->feed.Caption() : std::string();
    // A marked range offers its start; without a view's caption the instant every view is at
    // gives the text and the day a time of day alone is taken on.
    int64_t from = 0;
    int64_t to = 0;
    const QelSmartHandler* handler = HandlerOf(m_pPlaybackEngine);
    if (!MarkedRange(&from, &to)) {
        from = caption.empty() && handler != nullptr ? handler->shownTime.load() : -1;
    }
    if (from >= 0) {
        char text[kCaptionCapacity] = {};
        FormatWallClockCaption(from, text, sizeof text);
        caption = text;
    }
    int64_t hundredths = 0;
    if (AskGoToTime(this, caption, &hundredths)) {
        GoToTime(hundredths);
    }
}

void CKvrPlayerDlg::GoToTime(int64_t hundredths, bool exact)
{
    QelSmartHandler* handler = HandlerOf(m_pPlaybackEngine);
    if (m_bOpened == 0 || handler == nullptr) {
        return;
    }
    // Own read-only handles: the playback thread's reads are not disturbed.
    RecordTimes times;
    int32_t position = kTimeNoRecord;
    if (OpenRecordTimes(&times) != 0 || times.FindRecordAtOrBefore(hundredths, &position) != 0) {
        return;
    }
    // A time before the recording goes to its start.
    if (position == kTimeNoRecord) {
        handler->RequestSyncSeek(0, -1, exact);
    } else {
        handler->RequestSyncSeek(position, hundredths, exact);
    }
    m_wndCameraWindow.ResetOverlays();
    m_pPlaybackEngine->controlThread->ResumeThread();
}
