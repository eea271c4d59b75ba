// The main dialog, the program's only top-level window: the camera grid, the transport controls,
// the position and volume sliders, the speed list and the snapshot button. It owns the grid and
// the playback engine, opens recordings, follows the playback thread's position reports and read
// failures, and stops the playback thread before its windows go, however the dialog is closed.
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
#include "recording/RecordingSet.h"
#include "ui/shell/WindowHandle.h"
#include "ui/views/CCameraWindow.h"
#include "ui/views/CameraWindowOwner.h"

class EventsPanel;
class ExportQueue;
class ExportQueuePanel;
class RecordTimes;
class MessageWindow;
class TimelineStrip;
class QAction;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
struct PlaybackEngine;

// WM_USER+4: the playback thread could not read the recording.
constexpr uint32_t WM_READ_FAILURE = WM_USER + 4;
// The about box's command, as the window menu's item sends it.
constexpr uint32_t IDM_ABOUTBOX = 0x0010;

class CKvrPlayerDlg : public QDialog, public CameraWindowOwner {
    Q_OBJECT

public:
    explicit CKvrPlayerDlg(QWidget* parent = nullptr);
    ~CKvrPlayerDlg() override;

    // The dialog's window creation: the grid's window and the engine, the first size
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
    PlaybackEngine* Engine() const override { return m_pPlaybackEngine; }
    int32_t IsOpened() const override { return m_bOpened; }
    std::string MediaPath() const override { return m_strMediaPath; }
    const RecordingSet* PlayingSet() const override { return m_bSet != 0 ? &m_recordingSet : nullptr; }
    ExportQueue* Exports() const override { return m_exports; }
    void ShowAbout() override { OnSysCommand(IDM_ABOUTBOX); }
    bool TimelineShown() const override { return m_bTimelineShown; }
    void SetTimelineShown(bool shown) override;
    bool MarkedRange(int64_t* from, int64_t* to) const override;
    bool EventsShown() const override { return m_bEventsShown; }
    void SetEventsShown(bool shown) override;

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
    void OnToggleSingleView();
    // The selected view's zoom around its centre: by `step` (Ctrl with + and -), or back to the
    // whole picture with 0 (the 0 key).
    void OnZoomView(double step);
    void OnToggleFullScreen();
    // The wall-clock caption of the record at slider position `position`; "" when there is none.
    std::string PositionToolTip(int32_t position) const;
    // The view the view commands act on: the selected one, or the only one; -1 when none.
    int32_t CommandViewIndex() const;

    // The timeline: T shows or hides it (remembered between runs); I and O (or [ and ]) mark a
    // range's start and end at the playhead; Escape clears the range before anything else.
    void OnToggleTimeline() { SetTimelineShown(!m_bTimelineShown); }
    void OnMarkRangeStart();
    void OnMarkRangeEnd();
    // True when a marked range was cleared.
    bool OnClearMarkedRange();

    // The events: E shows or hides the panel (remembered between runs); Ctrl+Right and Ctrl+Left go
    // to the next and previous event of any camera, Alt+Right and Alt+Left of the selected camera.
    void OnToggleEvents() { SetEventsShown(!m_bEventsShown); }
    void OnAdjacentEvent(int32_t direction, bool selectedCamera);
    // Every view to the first picture of event `event` (its position in the index).
    void SeekToEvent(int32_t event);

    // Messages from the playback thread.
    intptr_t OnPositionUpdate(uintptr_t wParam, intptr_t lParam);
    // The speed list's tooltip says so while playback runs behind the speed asked.
    void ShowPlayingBehind();
    intptr_t OnReadFailure(uintptr_t wParam, intptr_t lParam);
    // The playback handler's end notification: posts WM_USER+4 with `packet` as wParam.
    static void OnPlaybackEnd(void* context, int32_t message, const uint8_t* packet, uint32_t length);

    // The dialog-unit conversion of this dialog's font.
    const DialogBaseUnits& BaseUnits() const { return m_baseUnits; }

    QIcon m_hIcon;
    CCameraWindow m_wndCameraWindow;
    PlaybackEngine* m_pPlaybackEngine = nullptr;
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
    int32_t m_bMute = 0;
    int32_t m_bOpened = 0;
    QPushButton* m_btnMute = nullptr;
    QSlider* m_sliderVolume = nullptr;
    QCheckBox* m_checkOriginalSize = nullptr;
    int32_t m_bOriginalSize = 1;
    QPushButton* m_btnSnapShot = nullptr;
    TimelineStrip* m_timeline = nullptr;
    bool m_bTimelineShown = true;
    EventsPanel* m_events = nullptr;
    bool m_bEventsShown = false;
    // Exports run one after another beside playback; the panel shows them.
    ExportQueue* m_exports = nullptr;
    ExportQueuePanel* m_exportsPanel = nullptr;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int32_t OnCreate();
    void OnSize(int width, int height);
    void CreateTemplateControls();
    void DoDataExchange(bool saveAndValidate);
    void OnInitDialog();
    void OnClose();
    // Asks before an export still queued or running is given up; true when the window may close.
    bool MayCloseWithExports();
    void DestroyWindow();
    void PostNcDestroy();
    void StopPlaybackThread();
    // Key bindings, tooltips, drops and the slider's time tooltip.
    void SetUpNavigation();
    // Each of `keys`, pressed anywhere in the window, runs `command`.
    void BindKeys(std::initializer_list<QKeySequence> keys, const std::function<void()>& command);
    void ShowPositionToolTip(const QPoint& globalPos);
    // Open, slider range and thread start shared by OpenRecording and the reopen of Play.
    int32_t StartPlayback();
    // The window's title: the program's, and a set's name and size while a set plays.
    void ShowSetTitle();
    // Record times of what plays (the set, or the one recording), read apart from playback.
    int32_t OpenRecordTimes(RecordTimes* times) const;
    // Tells one opened recording or set from another.
    std::string RecordingKey() const;
    // The strip made, its setting read and its signals wired; the summary and the event index of
    // a newly opened recording started (and stopped with the playback thread, so a stop leaves no
    // file open); the playhead moved to the instant shown with each position report.
    void SetUpTimeline();
    void LoadTimeline();
    void UpdatePlayhead();
    // The strip's height while shown, 0 while hidden.
    int TimelineHeight() const;
    // The cameras the views show: the recording's channels that have a view (all views while no
    // recording is open).
    int32_t CameraCount() const;
    // The events panel made, its setting read, its signals and keys wired; its index started with
    // the timeline's summary; the timeline's marks drawn from it.
    void SetUpEvents();
    void LoadEvents();
    void ShowEventMarks();
    // The panel's width while shown, 0 while hidden.
    int EventsWidth() const;
    // Shows or hides a part of the window (the timeline, the events panel), remembers the choice
    // under `key` for the next run and lays the window out again.
    void ShowWindowPart(QWidget* part, bool* shownFlag, const char* key, bool shown);
    intptr_t WindowProc(uint32_t code, uintptr_t wParam, intptr_t lParam);

    DialogBaseUnits m_baseUnits{0, 0};
    std::string m_strTimelineMedia;   // the recording the timeline and the events were read from
    int32_t m_lastEvent = -1;         // the event last gone to: a key pressed before the views move goes on from it
    int64_t m_lastEventFrom = -1;     // the instant shown when it was asked for
    MessageWindow* m_pMessageWindow = nullptr;
    WindowHandle m_hWnd;
    QAction* m_pAboutAction = nullptr;
    QSize m_laidOutSize;
    bool m_bCreated = false;
    bool m_bDestroyed = false;
};
