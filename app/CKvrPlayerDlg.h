// The main dialog, the program's only top-level window: the camera grid, the transport controls,
// the position and volume sliders, the speed list and the snapshot button, with the timeline, the
// events and the exports each run by a controller of its own. Its commands call the player core;
// it opens recordings, follows the position reports and read failures, and stops playback before
// its windows go, however the dialog is closed.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QKeySequence>
#include <QSize>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/DialogTemplate.h"
#include "app/ViewSeeker.h"
#include "playback/PaceClock.h"
#include "recording/RecordingSet.h"
#include "ui/shell/PacedCall.h"
#include "ui/shell/WindowHandle.h"
#include "ui/views/CCameraWindow.h"
#include "ui/views/CameraWindowOwner.h"

class EventsController;
class MotionController;
class CaseController;
class PictureSupply;
class StoryboardController;
class TimelineHover;
class ExportsController;
class MessageWindow;
class PositionSliderTip;
class TimelineController;
class QAction;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;

// WM_USER+4: the playback thread could not read the recording.
constexpr uint32_t WM_READ_FAILURE = WM_USER + 4;
// The about box's command, as the window menu's item sends it.
constexpr uint32_t IDM_ABOUTBOX = 0x0010;

class CKvrPlayerDlg : public QDialog, public CameraWindowOwner {
    Q_OBJECT

public:
    explicit CKvrPlayerDlg(QWidget* parent = nullptr);
    ~CKvrPlayerDlg() override;

    // The dialog's window creation: the grid's window and the player core, the first size
    // notification, the template's controls and OnInitDialog (which may open the command-line
    // recording). 0, or -1 when the grid's window cannot be made; nothing is shown either way.
    int32_t Create();
    // Create, then the modal run; -1 at once when creation fails.
    int DoModal();

    void OpenRecording(const std::string& path);
    // Several recordings, or folders of them, played as one set on one timeline. One existing
    // file is opened as OpenRecording opens it.
    void OpenRecordings(const std::vector<std::string>& paths);

    // CameraWindowOwner.
    const WindowHandle& OwnerWindow() const override { return m_hWnd; }
    PlayerSession* Session() const override { return m_session; }
    std::string MediaPath() const override { return m_strMediaPath; }
    const RecordingSet* PlayingSet() const override { return m_bSet != 0 ? &m_recordingSet : nullptr; }
    ExportQueue* Exports() const override;
    bool MarkedRange(int64_t* from, int64_t* to) const override;
    bool MotionStretches(std::vector<ExportStretch>* stretches, std::string* source) const override;
    void AddWindowActions(QMenu* menu) override;
    void SnapshotSaved(const std::string& path) override;
    bool CanSearchMotion() const override { return m_bOpened != 0 && m_motion != nullptr; }
    void SearchMotionIn(int32_t viewIndex) override;

    // Commands of the controls.
    void OnButtonOpen();
    // Opens every recording of a folder as one set (Ctrl+Shift+O).
    void OnOpenFolder();
    void OnButtonStop();
    void OnButtonReverse();
    void OnButtonPlay();
    void OnButtonStepBack();
    void OnButtonStepForward();
    void OnButtonPause();
    void OnHScroll(QSlider* slider);
    void OnSelchangeSpeed();
    // The user's choice of sound, shown while the speed is "Normal"; at any other speed the button
    // shows the sound off (M still sets the choice for "Normal").
    void OnButtonMute();
    void OnCheckOriginalSize();
    void OnButtonSnapShot();
    void OnSysCommand(uint32_t command);

    // Commands beside the buttons (keys, drops).
    // The selected view's (or the only view's) picture just before (-1) or after (1) the one shown,
    // decoded on the playback thread.
    void OnExactStep(int32_t direction);
    // Asks for a date and time and brings every view to its last key frame at or before it.
    void OnGoToTime();
    // Every view to its last picture at or before `hundredths` (UTC hundredths since 1970): the
    // exact pictures, or with `exact` false (while dragging) their key frames.
    void GoToTime(int64_t hundredths, bool exact = true);
    void OnTogglePlay();
    void OnSpeedStep(int32_t step);
    // The selected view alone over the grid, or back; false when no view is selected.
    bool OnToggleSingleView();
    // The selected view's zoom around its centre: by `step` (Ctrl with + and -), or back to the
    // whole picture with 0 (the 0 key).
    void OnZoomView(double step);
    void OnToggleFullScreen();
    // The view the view commands act on: the selected one, or the only one; -1 when none.
    int32_t CommandViewIndex() const;

    // The speed for every view: a rate (see PaceClock). Sound plays at "Normal" only: what the
    // outputs hold is dropped as the speed leaves it and as it comes back, so sound never plays
    // late, and the mute button shows the sound off for the speed.
    void SetPlaybackRate(int32_t rate);
    int32_t PlaybackRate() const { return m_rate; }

    // Messages from the playback thread.
    intptr_t OnPositionUpdate(uintptr_t wParam, intptr_t lParam);
    // The slider, the timeline's and the events' playheads, the speed list's tooltip and the title
    // follow the position reported last: while playing on, at most once a refresh of the screen,
    // however fast the reports come.
    void FollowReportedPosition();
    // The speed list's tooltip says so while playback runs behind the speed asked, and how many
    // views show key frames only.
    void ShowPlayingBehind(const PlayerState& state);
    // The window's title names what plays: the recording, or the set and its recording at the
    // position shown. Between runs it keeps naming what played last.
    void ShowPlayingTitle(const PlayerState& state);
    intptr_t OnReadFailure(uintptr_t wParam, intptr_t lParam);
    // The playback handler's end notification: posts WM_USER+4 with `packet` as wParam.
    static void OnPlaybackEnd(void* context, int32_t message, const uint8_t* packet, uint32_t length);

    // The dialog-unit conversion of this dialog's font.
    const DialogBaseUnits& BaseUnits() const { return m_baseUnits; }

    QIcon m_hIcon;
    CCameraWindow m_wndCameraWindow;
    PlayerSession* m_session = nullptr;
    ViewSeeker m_seek{nullptr, &m_wndCameraWindow, &m_bOpened};
    std::string m_strIndexPath;
    std::string m_strMediaPath;
    // With m_bSet, the set being played (m_strMediaPath is then its first recording's).
    RecordingSet m_recordingSet;
    int32_t m_bSet = 0;
    int32_t m_bCommandLineFile = 0;
    // The command line's recordings when it names several (a set).
    std::vector<std::string> m_commandLinePaths;
    QSlider* m_sliderPosition = nullptr;
    QComboBox* m_comboSpeed = nullptr;
    QPushButton* m_btnReverse = nullptr;
    QPushButton* m_btnStepBack = nullptr;
    QPushButton* m_btnPause = nullptr;
    QPushButton* m_btnStepForward = nullptr;
    QPushButton* m_btnPlay = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QIcon m_hIconStop;
    QIcon m_hIconReverse;
    QIcon m_hIconStepBack;
    QIcon m_hIconOpen;
    QIcon m_hIconPause;
    QIcon m_hIconPlay;
    QIcon m_hIconStepForward;
    QIcon m_hIconSoundOn;
    QIcon m_hIconSoundOff;
    QIcon m_hIconSnapShot;
    int32_t m_bMute = 0;   // the user's choice, for "Normal"
    int32_t m_rate = kNormalRate;
    int32_t m_bOpened = 0;
    QPushButton* m_btnMute = nullptr;
    QSlider* m_sliderVolume = nullptr;
    QCheckBox* m_checkOriginalSize = nullptr;
    int32_t m_bOriginalSize = 1;
    QPushButton* m_btnSnapShot = nullptr;
    TimelineController* m_timeline = nullptr;
    EventsController* m_events = nullptr;
    MotionController* m_motion = nullptr;
    PictureSupply* m_pictures = nullptr;
    TimelineHover* m_hover = nullptr;
    StoryboardController* m_storyboard = nullptr;
    CaseController* m_case = nullptr;
    QWidget* m_besideGrid = nullptr;   // the events panel over the motion search, the storyboard and the bookmarks
    // The panels beside the grid, the one shown last first: it keeps its room while the others give way.
    std::vector<QWidget*> m_besideByAsk;
    ExportsController* m_exports = nullptr;
    PositionSliderTip* m_sliderTip = nullptr;

public slots:
    // Every way the dialog ends (close box, Escape, Enter, accept, reject) comes through here, so
    // the playback thread is stopped before the dialog's windows go.
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int32_t OnCreate();
    void OnSize(int width, int height);
    void DoDataExchange(bool saveAndValidate);
    void OnInitDialog();
    void OnClose();
    void DestroyWindow();
    void PostNcDestroy();
    void StopPlaybackThread();
    // Key bindings, tooltips, drops and the slider's time tooltip.
    void SetUpNavigation();
    // The timeline, the events and the exports made, and laid out with the grid.
    void SetUpPanels();
    // The panels the user wants, each where the window has room for it beside the grid.
    void FitPanels();
    // What is named in the paths and the set played from its start, read anew.
    void OpenAnew();
    // The mute button as the speed and the user's choice have it.
    void ShowSound();
    // Open, slider range and run start shared by OpenRecording and the reopen of Play.
    int32_t StartPlayback();
    // The window's title as an open begins: the program's, and a set's name and size.
    void ShowSetTitle();
    // Tells one opened recording or set from another.
    std::string RecordingKey() const;
    // The summary and the event index of what opened (read again only when it is another).
    void LoadPanels();
    // The cameras the views show: the recording's channels that have a view (all views while no
    // recording is open).
    int32_t CameraCount() const;
    intptr_t WindowProc(uint32_t code, uintptr_t wParam, intptr_t lParam);

    DialogBaseUnits m_baseUnits{0, 0};
    std::string m_strPanelsMedia;   // the recording the timeline and the events were read from
    MessageWindow* m_pMessageWindow = nullptr;
    WindowHandle m_hWnd;
    QAction* m_pAboutAction = nullptr;
    QSize m_laidOutSize;
    PacedCall m_positionPace{1, [this] { FollowReportedPosition(); }};
    bool m_bCreated = false;
    bool m_bDestroyed = false;
};
