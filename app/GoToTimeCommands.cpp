// Going to a typed time: every view to the instant asked for, through the one synchronised seek.
#include "app/CKvrPlayerDlg.h"
#include "app/GoToTimeDialog.h"
#include "recording/CaptionText.h"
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
    if (!MarkedRange(&from, &to)) {
        from = caption.empty() ? m_session->State().instant : -1;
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
    m_seek.ToTime(hundredths, exact);
}
