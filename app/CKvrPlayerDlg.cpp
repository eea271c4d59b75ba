#include "app/CKvrPlayerDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CAboutDlg.h"
#include "app/DialogControls.h"
#include "app/DialogFont.h"
#include "app/EventsController.h"
#include "app/ExportsController.h"
#include "app/KeyBinding.h"
#include "app/MotionController.h"
#include "app/PictureSupply.h"
#include "app/StoryboardController.h"
#include "app/CaseController.h"
#include "ui/bookmarks/BookmarksPanel.h"
#include "ui/export/ExportQueue.h"
#include "ui/storyboard/StoryboardPanel.h"
#include "app/TimelineHover.h"
#include "app/OpenMessages.h"
#include "app/ShortcutsWindow.h"
#include "app/SpeedList.h"
#include "app/TimelineController.h"
#include "app/WindowTitle.h"
#include "platform/DebugOutput.h"
#include "resources/ResourceIds.h"
#include "ui/motion/MotionPanel.h"
#include "ui/shell/Dialogs.h"
#include "ui/shell/ScreenRate.h"
#include "ui/shell/WindowMessage.h"

constexpr int kVolumeMax = 65535;

CKvrPlayerDlg::CKvrPlayerDlg(QWidget* parent) : QDialog(parent), m_hIcon(LoadResourceIcon(kIconApp)) {}

CKvrPlayerDlg::~CKvrPlayerDlg()
{
    // A dialog destroyed without having been closed still stops its playback thread first.
    OnClose();
    DestroyWindow();
}

int32_t CKvrPlayerDlg::Create()
{
    if (m_bCreated) {
        return 0;
    }
    const DialogTemplate& dialog = MainDialogTemplate();
    setObjectName(QString::number(dialog.id));
    setWindowTitle(QString::fromLatin1(dialog.caption));
    // A window of its own with a task-bar entry, resizable, with minimize and maximize boxes.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogTemplateFont());
    m_baseUnits = DialogBaseUnitsOf(font());
    resize(ScaleDialogUnits(dialog.width, m_baseUnits.x, 4), ScaleDialogUnits(dialog.height, m_baseUnits.y, 8));
    if (OnCreate() != 0) {
        OnClose();
        return -1;
    }
    m_bCreated = true;
    // The size notification of window creation comes before the controls exist: it places the
    // grid only, and the controls keep their template places until the first real resize.
    layout()->activate();
    m_laidOutSize = size();
    ::CreateTemplateControls(this, m_baseUnits);
    OnInitDialog();
    return 0;
}

int CKvrPlayerDlg::DoModal()
{
    if (Create() != 0) {
        return -1;
    }
    return exec();
}

int32_t CKvrPlayerDlg::OnCreate()
{
    // Made here, on the user-interface thread, which runs its handler.
    m_pMessageWindow = new MessageWindow(
        [this](uint32_t code, uintptr_t wParam, intptr_t lParam) { return WindowProc(code, wParam, lParam); }, this);
    m_hWnd = m_pMessageWindow->Handle();
    if (m_wndCameraWindow.Create(this) != 0) {
        return -1;
    }
    m_wndCameraWindow.setProperty("controlId", kCameraWindowControlId);
    m_wndCameraWindow.dialog = this;
    m_session = new PlayerSession();
    m_seek = ViewSeeker(m_session, &m_wndCameraWindow, &m_bOpened);
    LayOutGridArea(this, &m_wndCameraWindow);
    return 0;
}

void CKvrPlayerDlg::DoDataExchange(bool saveAndValidate)
{
    if (m_sliderPosition == nullptr) {
        const auto control = [this]<typename T>(T** member, int32_t id) { *member = FindControl<T>(this, id); };
        control(&m_sliderPosition, IDC_SLIDER_POSITION);
        control(&m_comboSpeed, IDC_COMBO_SPEED);
        control(&m_btnReverse, IDC_BUTTON_REVERSE);
        control(&m_btnStepBack, IDC_BUTTON_STEP_BACK);
        control(&m_btnPause, IDC_BUTTON_PAUSE);
        control(&m_btnStepForward, IDC_BUTTON_STEP_FORWARD);
        control(&m_btnPlay, IDC_BUTTON_PLAY);
        control(&m_btnStop, IDC_BUTTON_STOP);
        control(&m_btnOpen, IDC_BUTTON_OPEN);
        control(&m_btnMute, IDC_BUTTON_MUTE);
        control(&m_sliderVolume, IDC_SLIDER_VOLUME);
        control(&m_checkOriginalSize, IDC_CHECK_ORIGINAL_SIZE);
        control(&m_btnSnapShot, IDC_BUTTON_SNAPSHOT);
    }
    if (m_checkOriginalSize != nullptr) {
        if (saveAndValidate) {
            m_bOriginalSize = m_checkOriginalSize->isChecked() ? 1 : 0;
        } else {
            m_checkOriginalSize->setChecked(m_bOriginalSize != 0);
        }
    }
}

void CKvrPlayerDlg::OnInitDialog()
{
    DoDataExchange(false);

    m_pAboutAction = CreateAboutAction(this, [this] { OnSysCommand(IDM_ABOUTBOX); });

    setWindowIcon(m_hIcon);

    {
        const QSignalBlocker blocker(m_sliderVolume);
        m_sliderVolume->setRange(0, kVolumeMax);
        m_sliderVolume->setValue(m_wndCameraWindow.audio.volumeAudio.GetVolume());
    }

    {
        const QSignalBlocker blocker(m_comboSpeed);
        for (int32_t i = 0; i < kSpeedListCount; ++i) {
            m_comboSpeed->addItem(QString::fromLatin1(SpeedListText(i)));
        }
        m_comboSpeed->setCurrentIndex(kSpeedListNormal);
    }

    const struct {
        QIcon* icon;
        int resource;
        QPushButton* button;   // the button that shows it from the start, at `size` pixels
        int size;
    } icons[] = {
        {&m_hIconReverse, kIconReverse, m_btnReverse, 16},    {&m_hIconStepBack, kIconStepBack, m_btnStepBack, 16},
        {&m_hIconPause, kIconPause, m_btnPause, 16},          {&m_hIconStepForward, kIconStepForward, m_btnStepForward, 16},
        {&m_hIconPlay, kIconPlay, m_btnPlay, 16},             {&m_hIconStop, kIconStop, m_btnStop, 16},
        {&m_hIconOpen, kIconOpen, m_btnOpen, 16},             {&m_hIconSoundOn, kIconSoundOn, m_btnMute, 24},
        {&m_hIconSoundOff, kIconSoundOff, nullptr, 0},        {&m_hIconSnapShot, kIconSnapshot, m_btnSnapShot, 32},
    };
    for (const auto& each : icons) {
        *each.icon = LoadResourceIcon(each.resource);
        if (each.button != nullptr) {
            SetButtonIcon(each.button, *each.icon, each.size);
        }
    }

    // The message map: only user actions reach the commands. Setting a control from the code
    // (the position reports above all) raises none of these signals.
    const std::pair<QPushButton*, void (CKvrPlayerDlg::*)()> buttons[] = {
        {m_btnOpen, &CKvrPlayerDlg::OnButtonOpen},   {m_btnStop, &CKvrPlayerDlg::OnButtonStop},
        {m_btnReverse, &CKvrPlayerDlg::OnButtonReverse}, {m_btnPlay, &CKvrPlayerDlg::OnButtonPlay},
        {m_btnStepBack, &CKvrPlayerDlg::OnButtonStepBack}, {m_btnStepForward, &CKvrPlayerDlg::OnButtonStepForward},
        {m_btnPause, &CKvrPlayerDlg::OnButtonPause}, {m_btnMute, &CKvrPlayerDlg::OnButtonMute},
        {m_btnSnapShot, &CKvrPlayerDlg::OnButtonSnapShot},
    };
    for (const auto& [button, command] : buttons) {
        connect(button, &QPushButton::clicked, this, command);
    }
    for (QSlider* slider : {m_sliderPosition, m_sliderVolume}) {
        // Every step, page, jump and drag move, and the release that ends a drag.
        connect(slider, &QSlider::actionTriggered, this, [this, slider] { OnHScroll(slider); });
        connect(slider, &QSlider::sliderReleased, this, [this, slider] { OnHScroll(slider); });
    }
    connect(m_comboSpeed, &QComboBox::activated, this, &CKvrPlayerDlg::OnSelchangeSpeed);
    connect(m_checkOriginalSize, &QCheckBox::clicked, this, &CKvrPlayerDlg::OnCheckOriginalSize);

    m_session->Connect(&m_wndCameraWindow, &CKvrPlayerDlg::OnPlaybackEnd, this);
    m_session->SetStepViews(&m_wndCameraWindow);
    SetUpNavigation();
    SetUpPanels();
    BindKeys(this, {QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_Question)}, [this] { ShowShortcutsWindow(this); });
    // Taken by keyPressEvent.
    ListKeys(this, {QKeySequence(Qt::Key_Return)});
    ListKeys(this, {QKeySequence(Qt::Key_Escape)});

    if (m_bCommandLineFile != 0 && m_commandLinePaths.size() > 1) {
        m_wndCameraWindow.CreateViews(4);
        OpenRecordings(m_commandLinePaths);
    } else if (m_bCommandLineFile != 0 && !m_strMediaPath.empty()) {
        OpenRecording(m_strMediaPath);
        DebugOutputString(m_strMediaPath.c_str());
    } else {
        m_wndCameraWindow.CreateViews(4);
    }

    DoDataExchange(false);
}

void CKvrPlayerDlg::SetUpPanels()
{
    m_timeline = new TimelineController(this, this, &m_seek);
    m_events = new EventsController(this, this, m_session, &m_seek, m_timeline, [this] { return CommandViewIndex(); });
    m_exports = new ExportsController(this);
    m_besideGrid = MakePanelColumn(this);
    m_motion = new MotionController(this, m_besideGrid, m_session, &m_seek, &m_wndCameraWindow, m_timeline,
                                    [this] { return CommandViewIndex(); });
    auto* beside = new QVBoxLayout(m_besideGrid);
    beside->setContentsMargins(0, 0, 0, 0);
    m_events->Panel()->setParent(m_besideGrid);
    beside->addWidget(m_events->Panel(), 1);
    beside->addWidget(m_motion->Panel(), 1);
    m_pictures = new PictureSupply(this);
    m_hover = new TimelineHover(m_timeline->Strip(), m_pictures, [this] { return CommandViewIndex(); });
    m_storyboard = new StoryboardController(this, m_besideGrid, m_pictures, m_timeline, &m_seek,
                                            [this] { return CommandViewIndex(); },
                                            [this] { return m_session != nullptr ? m_session->State().instant : -1; });
    beside->addWidget(m_storyboard->Panel(), 2);
    m_case = new CaseController(this, m_besideGrid, m_timeline, &m_seek, [this] { return CommandViewIndex(); },
                                [this] { return m_session != nullptr ? m_session->State().instant : -1; });
    beside->addWidget(m_case->Panel(), 1);
    connect(m_exports->Queue(), &ExportQueue::jobEnded, this, [this](int id, int code) {
        const ExportJob* job = m_exports->Queue()->Job(id);
        if (code != kExportOk || job == nullptr) {
            return;
        }
        for (const std::string& path : job->result.outPaths) {
            m_case->NoteOutput("export", path);
        }
        if (!job->result.sidecarPath.empty()) {
            m_case->NoteOutput("export", job->result.sidecarPath);
        }
    });
    LayOutPanels(this, m_besideGrid, m_timeline->Strip());
    m_timeline->FitLanes(CameraCount());
    // A panel shown or hidden takes or gives back its room at once.
    connect(m_timeline, &TimelineController::shownChanged, this, &CKvrPlayerDlg::FitPanels);
    // A panel just shown goes first beside the grid: in a short column the others give way to it.
    m_besideByAsk = {m_events->Panel(), m_motion->Panel(), m_storyboard->Panel(), m_case->Panel()};
    const auto fitAsked = [this](QWidget* panel) {
        return [this, panel](bool shown) {
            if (shown) {
                std::erase(m_besideByAsk, panel);
                m_besideByAsk.insert(m_besideByAsk.begin(), panel);
            }
            FitPanels();
        };
    };
    connect(m_events, &EventsController::shownChanged, this, fitAsked(m_events->Panel()));
    connect(m_motion, &MotionController::shownChanged, this, fitAsked(m_motion->Panel()));
    connect(m_storyboard, &StoryboardController::shownChanged, this, fitAsked(m_storyboard->Panel()));
    connect(m_case, &CaseController::shownChanged, this, fitAsked(m_case->Panel()));
    FitPanels();
}

void CKvrPlayerDlg::FitPanels()
{
    if (m_timeline == nullptr) {
        return;
    }
    std::vector<PanelWish> beside = {{m_events->Panel(), m_events->Shown()},
                                     {m_motion->Panel(), m_motion->Shown()},
                                     {m_storyboard->Panel(), m_storyboard->Shown()},
                                     {m_case->Panel(), m_case->Shown()}};
    std::ranges::sort(beside, {}, [this](const PanelWish& wish) {
        return std::ranges::find(m_besideByAsk, wish.panel) - m_besideByAsk.begin();
    });
    FitPanelsBesideGrid(this, m_besideGrid, beside, {m_timeline->Strip(), m_timeline->Shown()});
}

void CKvrPlayerDlg::OnSize(int width, int height)
{
    m_laidOutSize = QSize(width, height);
    if (!m_bCreated) {
        return;
    }
    // The grid and the panels follow the layout, the panels where they fit; the controls keep
    // their places from the bottom.
    PlaceControlsFromBottom(this, height);
    FitPanels();
}

void CKvrPlayerDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Showing the window delivers the size it was created with, which has been laid out already.
    if (event->size() == m_laidOutSize) {
        return;
    }
    OnSize(event->size().width(), event->size().height());
}

void CKvrPlayerDlg::keyPressEvent(QKeyEvent* event)
{
    // A focused button takes Enter itself and clicks; Enter that reaches the dialog comes from a
    // control without a use for it and ends the dialog, as OK would. Escape ends it through
    // reject().
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Escape clears a marked range before it does anything else.
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && m_timeline != nullptr &&
        m_timeline->ClearMarkedRange()) {
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // On a selected view Enter shows it alone (and back) instead.
        if (!OnToggleSingleView()) {
            accept();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CKvrPlayerDlg::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_pAboutAction == nullptr) {
        QDialog::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    AddWindowActions(&menu);
    menu.exec(event->globalPos());
}

void CKvrPlayerDlg::SearchMotionIn(int32_t viewIndex)
{
    if (CanSearchMotion()) {
        m_motion->SearchIn(viewIndex);
    }
}

void CKvrPlayerDlg::AddWindowActions(QMenu* menu)
{
    const auto toggle = [menu](const char* text, Qt::Key key, bool checked, const std::function<void(bool)>& set) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setCheckable(true);
        action->setChecked(checked);
        action->setShortcut(QKeySequence(key));
        connect(action, &QAction::toggled, menu, set);
    };
    toggle("Show timeline", Qt::Key_T, m_timeline->Shown(), [this](bool shown) { m_timeline->SetShown(shown); });
    toggle("Show events", Qt::Key_E, m_events->Shown(), [this](bool shown) { m_events->SetShown(shown); });
    toggle("Show storyboard", Qt::Key_B, m_storyboard->Shown(), [this](bool shown) { m_storyboard->SetShown(shown); });
    menu->addSeparator();
    QAction* bookmark = menu->addAction(QStringLiteral("Add bookmark…"));
    bookmark->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    bookmark->setEnabled(m_bOpened != 0);
    connect(bookmark, &QAction::triggered, this, [this] { m_case->AddBookmarkHere(true); });
    QAction* bookmarks = menu->addAction(QStringLiteral("Show bookmarks"));
    bookmarks->setCheckable(true);
    bookmarks->setChecked(m_case->Shown());
    bookmarks->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    connect(bookmarks, &QAction::toggled, this, [this](bool shown) { m_case->SetShown(shown); });
    // Plain calls, not through a member pointer: GCC 12 with the undefined-behaviour sanitizer at
    // -O2 checks the object of such a call in a register it never loaded, and aborts on "null".
    const auto caseAction = [this, menu](const char* text, const std::function<void()>& command) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setEnabled(m_bOpened != 0);
        connect(action, &QAction::triggered, this, command);
    };
    caseAction("Save case as…", [this] { m_case->SaveCaseAs(); });
    caseAction("Open case…", [this] { m_case->OpenCase(); });
    caseAction("Make report…", [this] { m_case->MakeReport(); });
    menu->addSeparator();
    // The keys beside the about box; F1 is shown as the item's key, bound to the window.
    QAction* keys = menu->addAction(QStringLiteral("&Keyboard shortcuts\t%1").arg(QKeySequence(Qt::Key_F1).toString()));
    connect(keys, &QAction::triggered, this, [this] { ShowShortcutsWindow(this); });
    if (m_pAboutAction != nullptr) {
        menu->addAction(m_pAboutAction);
    }
}

void CKvrPlayerDlg::SnapshotSaved(const std::string& path)
{
    if (m_case != nullptr) {
        m_case->NoteOutput("snapshot", path);
    }
}

ExportQueue* CKvrPlayerDlg::Exports() const
{
    return m_exports != nullptr ? m_exports->Queue() : nullptr;
}

bool CKvrPlayerDlg::MarkedRange(int64_t* from, int64_t* to) const
{
    return m_timeline != nullptr && m_timeline->MarkedRange(from, to);
}

bool CKvrPlayerDlg::MotionStretches(std::vector<ExportStretch>* stretches, std::string* source) const
{
    return m_motion != nullptr && m_motion->ShownStretches(stretches, source);
}

void CKvrPlayerDlg::OnSysCommand(uint32_t command)
{
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout(this);
        dlgAbout.DoModal();
    }
}

intptr_t CKvrPlayerDlg::WindowProc(uint32_t code, uintptr_t wParam, intptr_t lParam)
{
    switch (code) {
    case WM_POSITION_UPDATE:
        return OnPositionUpdate(wParam, lParam);
    case WM_READ_FAILURE:
        return OnReadFailure(wParam, lParam);
    default:
        return 0;
    }
}

intptr_t CKvrPlayerDlg::OnPositionUpdate(uintptr_t, intptr_t)
{
    // While playing on, the report stays pending until it is followed, so the playback thread
    // posts no other meanwhile: at 64x with many cameras the window gets one report a refresh. A
    // step or a seek is followed at once, so what settles is shown as it settles.
    const bool playing = m_session != nullptr && m_session->State().playing;
    if (playing) {
        m_positionPace.SetInterval(ScreenPictureMs(this));
        m_positionPace.Request();
    } else {
        m_positionPace.RunNow();
    }
    return 0;
}

void CKvrPlayerDlg::FollowReportedPosition()
{
    const int32_t position = m_wndCameraWindow.TakeReportedPosition();
    if (m_sliderPosition != nullptr) {
        // Not a scroll: no seek follows.
        const QSignalBlocker blocker(m_sliderPosition);
        m_sliderPosition->setValue(static_cast<int>(position));
    }
    // Read once for everything that follows the report.
    const PlayerState state = m_session != nullptr ? m_session->State() : PlayerState{};
    if (m_bOpened != 0) {
        m_timeline->FollowPlayhead(state);
        m_events->FollowPlayhead(state);
    }
    ShowPlayingBehind(state);
    ShowPlayingTitle(state);
}

void CKvrPlayerDlg::ShowPlayingBehind(const PlayerState& state)
{
    if (m_comboSpeed == nullptr) {
        return;
    }
    const std::string status =
        SpeedListStatus(state.behind, state.keyFrameOnlyViews, static_cast<int32_t>(state.views.size()));
    const QString tip = QString::fromLatin1(kSpeedListTip) +
                        (status.empty() ? QString() : QLatin1Char('\n') + QString::fromStdString(status));
    if (m_comboSpeed->toolTip() != tip) {
        m_comboSpeed->setToolTip(tip);
    }
}

void CKvrPlayerDlg::ShowPlayingTitle(const PlayerState& state)
{
    if (!state.opened || m_session == nullptr) {
        return;
    }
    const QString title =
        QString::fromStdString(WindowTitleText(&m_session->Recordings(), m_bSet != 0, state.position));
    if (windowTitle() != title) {
        setWindowTitle(title);
    }
}

intptr_t CKvrPlayerDlg::OnReadFailure(uintptr_t, intptr_t)
{
    // The playback thread noted why reading stopped before it posted this.
    const RecordingFailure failure = m_session != nullptr ? m_session->Reader().Failure() : RecordingFailure{};
    ShowWarningMessage(this, FailureMessage(LoadResourceString(kStringReadFailed), failure));
    m_bOpened = 0;
    return 0;
}

void CKvrPlayerDlg::OnPlaybackEnd(void* context, int32_t, const uint8_t* packet, uint32_t)
{
    auto* dialog = static_cast<CKvrPlayerDlg*>(context);
    if (dialog != nullptr) {
        PostWindowMessage(dialog->m_hWnd, WM_READ_FAILURE, reinterpret_cast<uintptr_t>(packet), 0);
    }
}

void CKvrPlayerDlg::done(int result)
{
    if (m_exports != nullptr && !m_exports->MayClose()) {
        return;
    }
    OnClose();
    QDialog::done(result);
    DestroyWindow();
}

void CKvrPlayerDlg::OnClose()
{
    if (m_session == nullptr) {
        return;
    }
    StopPlaybackThread();
    // The views no longer find the core once it is going.
    PlayerSession* session = m_session;
    m_session = nullptr;
    m_seek = ViewSeeker(nullptr, &m_wndCameraWindow, &m_bOpened);
    delete session;
}

void CKvrPlayerDlg::DestroyWindow()
{
    if (m_bDestroyed) {
        return;
    }
    m_bDestroyed = true;
    m_wndCameraWindow.Destroy();
    // Messages still queued for the dialog are dropped with its message window.
    delete m_pMessageWindow;
    m_pMessageWindow = nullptr;
    PostNcDestroy();
}

void CKvrPlayerDlg::PostNcDestroy()
{
    for (QIcon* icon : {&m_hIconStop, &m_hIconReverse, &m_hIconStepBack, &m_hIconOpen, &m_hIconPause, &m_hIconPlay,
                        &m_hIconStepForward, &m_hIconSoundOn, &m_hIconSoundOff, &m_hIconSnapShot}) {
        *icon = QIcon();
    }
}
