/*
 * Owns the 64 camera views and lays out the first n x n of them as a square grid, or one view
 * alone over the whole window. CreateViews, run while playback is stopped, destroys the old view
 * windows, binds each view's channel to the engine's links, makes the new windows, places them and
 * tells the session which view decodes first. Selection, single-view mode and zoom all end in
 * TellPriorityView, which passes PriorityView to the session. Position reports from the playback
 * thread are coalesced through a pending flag, so at most one WM_POSITION_UPDATE is posted at a
 * time.
 */
#include "ui/views/CCameraWindow.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cstring>
#include <new>

#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "ui/shell/Dialogs.h"
#include "ui/views/CCamera.h"
#include "ui/views/CameraWindowOwner.h"

namespace {

// The smallest n with n x n >= count, at most 8.
int32_t ColumnsFor(int32_t count)
{
    // Example: count 10 gives n = 4, since 3 x 3 = 9 < 10 and 4 x 4 = 16. Count 100 stops at 8, so
    // the grid holds 64 views and the channels past them get none.
    int32_t n = 1;
    while (n * n < count && n < kMaxColumns) {
        ++n;
    }
    return n;
}

}  // namespace

CCameraWindow::CCameraWindow() : audio(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CCameraWindow::~CCameraWindow()
{
    Destroy();
}

int32_t CCameraWindow::Create(QWidget* parent)
{
    setParent(parent);
    setObjectName(QStringLiteral("Camera Window"));
    using ViewArray = std::array<std::unique_ptr<CCamera>, kMaxViews>;
    // With nothrow, a failed allocation comes back as -1 rather than an exception. If any view
    // fails, the whole array is dropped, so View keeps returning null.
    views.reset(new (std::nothrow) ViewArray);
    if (!views) {
        return -1;
    }
    for (auto& view : *views) {
        view.reset(new (std::nothrow) CCamera(this));
        if (!view) {
            views.reset();
            return -1;
        }
    }
    // composerReady stays 0 when the composer cannot be made or gives no layout block. Otherwise
    // its layout is copied once into composerLayout here, on the user-interface thread.
    composerReady = composer.Create(this) ? 1 : 0;
    if (composerReady) {
        const uint8_t* layout = composer.GetLayout();
        if (layout != nullptr) {
            memcpy(composerLayout.bytes, layout, sizeof composerLayout.bytes);
        } else {
            composerReady = 0;
        }
    }
    show();
    return 0;
}

void CCameraWindow::Destroy()
{
    // The view windows are destroyed while the views still exist, since DestroyViewWindows reaches
    // them through View. Resetting the array last makes View return null afterwards.
    audio.OnAudioClose();
    DestroyViewWindows();
    views.reset();
}

CCamera* CCameraWindow::View(int32_t index) const
{
    if (!views || index < 0 || index >= kMaxViews) {
        return nullptr;
    }
    return (*views)[static_cast<size_t>(index)].get();
}

void CCameraWindow::DestroyViewWindows()
{
    for (int32_t i = 0; i < viewCount.load(); ++i) {
        if (CCamera* view = View(i)) {
            view->DestroyViewWindow();
        }
    }
}

int32_t CCameraWindow::CreateViews(int32_t count)
{
    if (count <= 0 || !views) {
        return 0;
    }
    // More channels than views: the grid shows the first 64, in channel order.
    const int32_t n = ColumnsFor(count);
    // This runs with the old viewCount, so every window from the previous call is gone before the
    // new n x n windows are made.
    DestroyViewWindows();
    // The views decode on the core's pool and report its position (the playback thread is stopped).
    PlayerSession* session = dialog != nullptr ? dialog->Session() : nullptr;
    PlaybackEngine* engine = session != nullptr ? session->Engine() : nullptr;
    const std::shared_ptr<const ViewLinks> links = engine != nullptr ? engine->viewLinks : nullptr;
    // Every one of the n x n cells gets a window, including those past count; cameraCount marks
    // which cells are empty. feed.Reset clears the previous recording's picture from each reused
    // view.
    for (int32_t j = 0; j < n * n; ++j) {
        CCamera* view = View(j);
        view->channel.Bind(links);
        view->CreateViewWindow(this);
        view->viewIndex = static_cast<int16_t>(j);
        view->feed.Reset();
        view->grid = this;
    }
    columns = n;
    cameraCount = std::min(count, kMaxViews);
    viewCount = n * n;
    singleView = 0;
    LayoutViews();
    // New windows start whole and the grid shows them all: only the selection may still count.
    TellPriorityView();
    return viewCount.load();
}

StepView* CCameraWindow::StepViewAt(int32_t index)
{
    // The views are made while the playback thread is stopped, so the array stands still here.
    if (index < 0 || index >= viewCount.load()) {
        return nullptr;
    }
    CCamera* view = View(index);
    return view != nullptr ? &view->channel : nullptr;
}

ChannelHandler CCameraWindow::ViewHandler(int32_t index)
{
    if (index < 0 || index >= viewCount.load() || View(index) == nullptr) {
        return ChannelHandler{nullptr, nullptr};
    }
    return View(index)->channel.Handler();
}

QelSmartLcid2Callback* CCameraWindow::Registry()
{
    PlayerSession* session = dialog != nullptr ? dialog->Session() : nullptr;
    PlaybackEngine* engine = session != nullptr ? session->Engine() : nullptr;
    return engine != nullptr ? engine->lcid2Callback : nullptr;
}

void CCameraWindow::LayoutViews()
{
    if (columns == 0) {
        return;
    }
    PlaceViews(width(), height());
}

void CCameraWindow::PlaceViews(int32_t gridWidth, int32_t gridHeight)
{
    // In single-view mode every window shrinks to nothing and the shown one gets the whole grid.
    // The other views keep their windows, so leaving the mode needs only a new layout.
    const int32_t count = viewCount.load();
    if (singleView.load() != 0) {
        for (int32_t i = 0; i < count; ++i) {
            CCamera* view = View(i);
            if (view != nullptr && view->HasWindow()) {
                view->setGeometry(0, 0, 0, 0);
            }
        }
        CCamera* shown = View(singleViewIndex);
        if (shown != nullptr && shown->HasWindow()) {
            shown->setGeometry(0, 0, gridWidth, gridHeight);
            shown->update();
        }
        return;
    }
    if (columns == 0) {
        return;
    }
    // Integer division leaves a remainder. A grid of 802 x 600 with 4 columns gives cells of 200 x
    // 150 and a 2-pixel strip at the right, which paintEvent fills. For i = 4 the loop starts the
    // second row at x 0, y 150; i = 5 sits at x 200.
    const int32_t cellWidth = gridWidth / columns;
    const int32_t cellHeight = gridHeight / columns;
    int32_t x = 0;
    int32_t y = 0;
    for (int32_t i = 0; i < count; ++i) {
        CCamera* view = View(i);
        if (view == nullptr || !view->HasWindow()) {
            continue;
        }
        if (i != 0 && i % columns == 0) {
            x = 0;
            y += cellHeight;
        } else if (i % columns != 0) {
            x += cellWidth;
        }
        view->setGeometry(x, y, cellWidth, cellHeight);
        view->update();
    }
}

void CCameraWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceViews(event->size().width(), event->size().height());
}

void CCameraWindow::paintEvent(QPaintEvent*)
{
    // The strips no view covers show the dialog's background.
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
}

int32_t CCameraWindow::SelectView(int32_t index)
{
    // A negative index changes nothing and returns 0. While selectedIndex is still -1, View gives
    // null and there is no previous mark to clear.
    if (index < 0) {
        return 0;
    }
    if (CCamera* previous = View(selectedIndex)) {
        previous->selected = 0;
        if (previous->HasWindow()) {
            previous->update();
        }
    }
    if (CCamera* view = View(index)) {
        view->selected = 1;
        if (view->HasWindow()) {
            view->update();
        }
    }
    selectedIndex = static_cast<int16_t>(index);
    TellPriorityView();
    return 1;
}

void CCameraWindow::ToggleSingleView(int32_t index)
{
    // index matters only when turning the mode on; turning it off returns to the grid whichever
    // view was double-clicked.
    if (singleView.load() != 0) {
        singleView = 0;
    } else {
        singleViewIndex = static_cast<int16_t>(index);
        singleView = 1;
    }
    LayoutViews();
    TellPriorityView();
}

int32_t CCameraWindow::PriorityView() const
{
    // A cell counts only when it is below cameraCount and has a window, so an empty cell never
    // becomes the priority even when it is selected or shown alone.
    const auto showsCamera = [this](int32_t index) {
        const CCamera* view = View(index);
        return view != nullptr && index < cameraCount && view->HasWindow();
    };
    if (singleView.load() != 0 && showsCamera(singleViewIndex)) {
        return singleViewIndex;
    }
    if (showsCamera(selectedIndex)) {
        return selectedIndex;
    }
    for (int32_t i = 0; i < cameraCount; ++i) {
        if (showsCamera(i) && IsZoomed(View(i)->Zoom())) {
            return i;
        }
    }
    return -1;
}

void CCameraWindow::TellPriorityView()
{
    PlayerSession* session = dialog != nullptr ? dialog->Session() : nullptr;
    if (session != nullptr) {
        session->SetPriorityView(PriorityView());
    }
}

void CCameraWindow::SetOriginalSize(int32_t flag)
{
    if (flag == naturalSize.load()) {
        return;
    }
    naturalSize = flag;
    for (int32_t i = 0; i < viewCount.load(); ++i) {
        if (CCamera* view = View(i); view != nullptr && view->HasWindow()) {
            view->update();
        }
    }
}

void CCameraWindow::ClearViews()
{
    for (int32_t i = 0; i < viewCount.load(); ++i) {
        if (CCamera* view = View(i)) {
            view->Reset();
        }
    }
}

void CCameraWindow::ResetOverlays()
{
    // Under each view's lock, so a composition in progress finishes first and is then cleared.
    for (int32_t i = 0; i < viewCount.load(); ++i) {
        if (CCamera* view = View(i)) {
            view->feed.ClearOverlay();
        }
    }
}

int32_t CCameraWindow::SnapshotSelected()
{
    CCamera* view = View(selectedIndex);
    // If no view is selected, the view has no window or its feed has no frame yet, the user is
    // warned and -1 is returned.
    if (view == nullptr || !view->HasWindow() || view->feed.hasFrame.load() == 0) {
        ShowWarningMessage(this, "select camera");
        return -1;
    }
    // The playback thread is held while the user picks the file, and runs again afterwards.
    PlayerSession* session = dialog != nullptr ? dialog->Session() : nullptr;
    // Release is called only when Hold succeeded.
    const bool held = session != nullptr && session->Hold();
    view->Snapshot();
    if (held) {
        session->Release();
    }
    return 0;
}

void CCameraWindow::ReportPosition(int32_t record)
{
    reportedPosition.store(record);
    // exchange returns the old flag. When a report is already pending, only the stored record
    // changes, and the dialog reads it later through TakeReportedPosition. Example: records 10, 11
    // and 12 reported before the dialog handles the first post give one message, and the dialog
    // reads 12.
    if (dialog == nullptr || positionReportPending.exchange(true)) {
        return;
    }
    if (!PostWindowMessage(dialog->OwnerWindow(), WM_POSITION_UPDATE, static_cast<uintptr_t>(record), 0)) {
        positionReportPending = false;   // the owner's window is gone
    }
}

int32_t CCameraWindow::TakeReportedPosition()
{
    // Cleared before the read: a report made meanwhile posts again rather than being lost.
    positionReportPending = false;
    return reportedPosition.load();
}
