// The commands of the main dialog's controls: each calls the player core.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "app/CKvrPlayerDlg.h"
#include "app/ChosenRecordings.h"
#include "app/SpeedList.h"
#include "resources/ResourceIds.h"
#include "ui/shell/Dialogs.h"

void CKvrPlayerDlg::OnButtonOpen()
{
    std::vector<std::string> paths;
    if (ShowOpenDialog(this, OpenRecordingsRequest(false), &paths)) {
        OpenRecordings(paths);
    }
}

void CKvrPlayerDlg::OnOpenFolder()
{
    std::vector<std::string> paths;
    if (ShowOpenDialog(this, OpenRecordingsRequest(true), &paths)) {
        OpenRecordings(paths);
    }
}

void CKvrPlayerDlg::OnButtonStop()
{
    // The playback thread closes the recording's files as it ends; paths, views, slider and
    // speed stay, so Play can open the same recording again.
    StopPlaybackThread();
    m_wndCameraWindow.ClearViews();
    m_bOpened = 0;
}

void CKvrPlayerDlg::OnButtonReverse()
{
    if (m_bOpened == 0) {
        return;
    }
    m_wndCameraWindow.ResetOverlays();
    m_session->Play(kPlayBackward);
}

void CKvrPlayerDlg::OnButtonStepBack()
{
    if (m_bOpened == 0) {
        return;
    }
    m_wndCameraWindow.ResetOverlays();
    m_session->Step(-1);
}

void CKvrPlayerDlg::OnButtonStepForward()
{
    if (m_bOpened == 0) {
        return;
    }
    // Stepping on keeps the overlay text of the frame shown.
    m_session->Step(1);
}

void CKvrPlayerDlg::OnButtonPause()
{
    if (m_bOpened != 0) {
        m_session->Pause();
    }
}

void CKvrPlayerDlg::OnButtonPlay()
{
    if (m_bOpened == 1) {
        m_session->Play(kPlayForward);
        return;
    }
    // Reopen the last recording from its start, at normal speed. The speed list keeps its
    // selection until the user picks again.
    StopPlaybackThread();
    if (m_strMediaPath.empty() || m_strIndexPath.empty()) {
        ShowWarningMessage(this, LoadResourceString(kStringInvalidFile));
        return;
    }
    if (m_session != nullptr) {
        m_session->SetRate(SpeedRateForSelection(kSpeedListNormal));
    }
    StartPlayback();
}

void CKvrPlayerDlg::OnHScroll(QSlider* slider)
{
    if (slider == nullptr) {
        return;
    }
    // During a drag the position is the thumb's, ahead of the value.
    const int pos = slider->sliderPosition();
    if (slider == m_sliderPosition) {
        // Every view moves to the instant: key frames while the thumb is dragged (fast), the exact
        // pictures once it is let go or moved by a key or click.
        m_seek.ToRecord(pos, -1, !slider->isSliderDown());
    } else if (slider == m_sliderVolume) {
        m_wndCameraWindow.audio.volumeAudio.SetVolume(static_cast<uint32_t>(pos));
    }
}

void CKvrPlayerDlg::OnSelchangeSpeed()
{
    // Read by the next pacing.
    if (m_session != nullptr) {
        m_session->SetRate(SpeedRateForSelection(m_comboSpeed->currentIndex()));
    }
}

void CKvrPlayerDlg::OnButtonMute()
{
    m_bMute = m_bMute == 1 ? 0 : 1;
    m_btnMute->setIcon(m_bMute == 1 ? m_hIconSoundOff : m_hIconSoundOn);
    m_wndCameraWindow.audio.SetMuted(m_bMute);
}

void CKvrPlayerDlg::OnCheckOriginalSize()
{
    DoDataExchange(true);
    m_wndCameraWindow.SetOriginalSize(m_bOriginalSize != 0 ? 1 : 0);
}

void CKvrPlayerDlg::OnButtonSnapShot()
{
    m_wndCameraWindow.SnapshotSelected();
}
