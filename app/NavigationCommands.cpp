// Commands beside the dialog's buttons: exact single steps, the keyboard, the buttons' tooltips,
// the position slider's time tooltip and recordings dropped on the window. Like the buttons, they
// call the player core: every decode runs on the playback thread.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "app/CKvrPlayerDlg.h"
#include "app/DialogControls.h"
#include "app/ChosenRecordings.h"
#include "app/KeyBinding.h"
#include "app/PositionSliderTip.h"
#include "app/SpeedList.h"
#include "playback/QelSmartControlThread.h"
#include "recording/CaptionText.h"
#include "ui/shell/Dialogs.h"
#include "ui/views/CCamera.h"

namespace {

// The warning shown when a zoom finds no view to act on.
constexpr char kSelectCamera[] = "select camera";

}  // namespace

void CKvrPlayerDlg::SetUpNavigation()
{
    // Without this Qt delivers no drag or drop events, so dragEnterEvent and dropEvent below would
    // never run.
    setAcceptDrops(true);

    BindKeys(this, {QKeySequence(Qt::Key_Space)}, [this] { OnTogglePlay(); });
    BindKeys(this, {QKeySequence(Qt::Key_Left)}, [this] { OnButtonStepBack(); });
    BindKeys(this, {QKeySequence(Qt::Key_Right)}, [this] { OnButtonStepForward(); });
    // Comma and Shift+Left both step exactly one picture back; plain Left keeps the step button's
    // own behaviour.
    BindKeys(this, {QKeySequence(Qt::Key_Comma), QKeySequence(Qt::SHIFT | Qt::Key_Left)}, [this] { OnExactStep(-1); });
    BindKeys(this, {QKeySequence(Qt::Key_Period), QKeySequence(Qt::SHIFT | Qt::Key_Right)}, [this] { OnExactStep(1); });
    BindKeys(this, {QKeySequence(Qt::CTRL | Qt::Key_O)}, [this] { OnButtonOpen(); });
    BindKeys(this, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, [this] { OnOpenFolder(); });
    BindKeys(this, {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { OnButtonSnapShot(); });
    BindKeys(this, {QKeySequence(Qt::CTRL | Qt::Key_G)}, [this] { OnGoToTime(); });
    // Equal as well as Plus, so the key works whether or not Shift is held where both share one
    // key.
    BindKeys(this, {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)}, [this] { OnSpeedStep(1); });
    BindKeys(this, {QKeySequence(Qt::Key_Minus)}, [this] { OnSpeedStep(-1); });
    BindKeys(this, {QKeySequence(Qt::Key_M)}, [this] { OnButtonMute(); });
    BindKeys(this, {QKeySequence(Qt::Key_F11)}, [this] { OnToggleFullScreen(); });
    BindKeys(this, {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] { OnZoomView(kZoomStep); });
    BindKeys(this, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { OnZoomView(1.0 / kZoomStep); });
    // A step of 0.0 is not above zero, so OnZoomView resets the zoom instead of scaling it.
    BindKeys(this, {QKeySequence(Qt::Key_0)}, [this] { OnZoomView(0.0); });

    SetControlToolTips(this);
    // The time tooltip is made only when the dialog has a position slider.
    if (m_sliderPosition != nullptr) {
        m_sliderTip = new PositionSliderTip(m_sliderPosition, m_session);
    }
}

// The selected view when it is in range; with none selected, view 0 if the grid has a single view,
// else -1. With 4 views and nothing selected this gives -1; with 1 view it gives 0.
int32_t CKvrPlayerDlg::CommandViewIndex() const
{
    const int32_t views = m_wndCameraWindow.viewCount.load();
    const int32_t selected = m_wndCameraWindow.selectedIndex;
    if (selected >= 0 && selected < views) {
        return selected;
    }
    return views == 1 ? 0 : -1;
}

void CKvrPlayerDlg::OnExactStep(int32_t direction)
{
    // Nothing is stepped until a recording has opened.
    if (m_bOpened != 0) {
        // No view selected: the whole grid steps to the next picture of any camera.
        m_session->StepExact(CommandViewIndex(), direction);
    }
}

void CKvrPlayerDlg::OnZoomView(double step)
{
    const int32_t view = CommandViewIndex();
    // A -1 from CommandViewIndex skips View and goes straight to the warning, as does a view that
    // returns null.
    CCamera* camera = view >= 0 ? m_wndCameraWindow.View(view) : nullptr;
    if (camera == nullptr) {
        ShowWarningMessage(this, kSelectCamera);
        return;
    }
    // A step above zero zooms by that factor (1/kZoomStep zooms out); zero or below resets.
    if (step > 0.0) {
        camera->ZoomBy(step);
    } else {
        camera->ResetZoom();
    }
}

void CKvrPlayerDlg::OnTogglePlay()
{
    const PlayerState state = m_session != nullptr ? m_session->State() : PlayerState{};
    // Pause only while a recording is open and playing normally; a single step in progress, a stop
    // or nothing open all lead to Play.
    if (m_bOpened != 0 && state.status == kThreadRunning && !state.stepping) {
        OnButtonPause();
    } else {
        OnButtonPlay();
    }
}

void CKvrPlayerDlg::OnSpeedStep(int32_t step)
{
    if (m_comboSpeed == nullptr) {
        return;
    }
    // The index is clamped to the speed list, so Minus at index 0 stays at 0, and the speed is
    // then applied directly.
    const int32_t position = std::clamp(m_comboSpeed->currentIndex() + step, 0, kSpeedListCount - 1);
    m_comboSpeed->setCurrentIndex(position);
    OnSelchangeSpeed();
}

bool CKvrPlayerDlg::OnToggleSingleView()
{
    const int32_t selected = m_wndCameraWindow.selectedIndex;
    // false tells the caller that no view was toggled because none in range is selected.
    if (selected < 0 || selected >= m_wndCameraWindow.viewCount.load()) {
        return false;
    }
    m_wndCameraWindow.ToggleSingleView(selected);
    return true;
}

void CKvrPlayerDlg::OnToggleFullScreen()
{
    if (isFullScreen()) {
        showNormal();
    } else {
        showFullScreen();
    }
}

void CKvrPlayerDlg::dragEnterEvent(QDragEnterEvent* event)
{
    TakeRecordingDrag(event);
}

void CKvrPlayerDlg::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> media = TakeRecordingDrop(event);
    // A drop that yields no recording is refused with a warning, and what plays stays.
    if (media.empty()) {
        ShowWarningMessage(this, kDropRefused);
    } else {
        OpenRecordings(media);
    }
}
