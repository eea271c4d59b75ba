// The commands of the main dialog's controls: each calls the player core.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "app/CKvrPlayerDlg.h"
#include "app/ChosenRecordings.h"
#include "app/DialogControls.h"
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
    SetPlaybackRate(SpeedRateForSelection(kSpeedListNormal));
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
    SetPlaybackRate(SpeedRateForSelection(m_comboSpeed->currentIndex()));
}

void CKvrPlayerDlg::SetPlaybackRate(int32_t rate)
{
    const bool wasNormal = m_rate == kNormalRate;
    const bool normal = rate == kNormalRate;
    m_rate = rate;
    // Back at "Normal": sound still held from before plays nowhere near its pictures, and goes
    // before any new sound is read.
    if (normal && !wasNormal) {
        m_wndCameraWindow.audio.DropQueued();
    }
    // Read by the next pacing.
    if (m_session != nullptr) {
        m_session->SetRate(rate);
    }
    // Leaving it: no more sound is read, and what the outputs hold would run on for seconds.
    if (wasNormal && !normal) {
        m_wndCameraWindow.audio.DropQueued();
    }
    ShowSound();
}

void CKvrPlayerDlg::OnButtonMute()
{
    m_bMute = m_bMute == 1 ? 0 : 1;
    ShowSound();
    m_wndCameraWindow.audio.SetMuted(m_bMute);
}

void CKvrPlayerDlg::ShowSound()
{
    if (m_btnMute == nullptr) {
        return;
    }
    const bool offForSpeed = m_rate != kNormalRate;
    m_btnMute->setEnabled(!offForSpeed);
    m_btnMute->setIcon(offForSpeed || m_bMute == 1 ? m_hIconSoundOff : m_hIconSoundOn);
    m_btnMute->setToolTip(QString::fromLatin1(offForSpeed ? kSoundOffAtSpeedTip : kMuteTip));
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
