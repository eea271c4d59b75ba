/*
 * Builds a view's right-click menu. Each action is enabled only where its command can run, and
 * each is connected with the view as context, so the connection ends with the view. Commands act
 * through the view's grid and the grid's owner. ChannelOfView maps a view to its recording's
 * channel through the session's reader; it gives -1 for empty cells, views without a window and a
 * missing session, which also disables export and motion search.
 */
#include "ui/views/CameraContextMenu.h"

#include <QMenu>

#include "playback/PlayerSession.h"
#include "recording/CaptionText.h"
#include "ui/export/ExportChannelDialog.h"
#include "ui/views/CCamera.h"
#include "ui/views/CCameraWindow.h"
#include "ui/views/CameraWindowOwner.h"

namespace {

const MediaFileMng* Recording(const CCamera* view)
{
    // Null when the view belongs to no grid, the grid has no owner, or the owner has no session
    // yet.
    if (view->grid == nullptr || view->grid->dialog == nullptr) {
        return nullptr;
    }
    const PlayerSession* session = view->grid->dialog->Session();
    return session != nullptr ? &session->Reader() : nullptr;
}

void SaveSnapshot(CCamera* view)
{
    // SnapshotSelected works on the selected view, so this view is selected first; that call also
    // holds playback while the user picks the file.
    view->grid->SelectView(view->viewIndex);
    view->grid->SnapshotSelected();
}

void SaveZoomedRegion(CCamera* view)
{
    view->grid->SelectView(view->viewIndex);
    view->Snapshot(true);
}

void ExportChannelOf(CCamera* view)
{
    const std::string caption = view->feed.Caption();
    CameraWindowOwner* owner = view->grid->dialog;
    ExportChannelDialog dialog(owner->MediaPath(), ChannelOfView(view), CaptionWallClock(caption.c_str()),
                               view->window());
    if (const RecordingSet* set = owner->PlayingSet()) {
        dialog.SetRecordings(*set);
    }
    // Every camera of the grid to choose from, the view's own checked.
    std::vector<int32_t> cameras;
    // Views whose channel is -1 (empty cells, views without a window) are left out of the list.
    for (int32_t i = 0; i < view->grid->viewCount.load(); ++i) {
        const CCamera* each = view->grid->View(i);
        const int32_t channel = each != nullptr ? ChannelOfView(each) : -1;
        if (channel >= 0) {
            cameras.push_back(channel);
        }
    }
    dialog.SetCameras(cameras);
    dialog.SetQueue(owner->Exports());
    int64_t from = 0;
    int64_t to = 0;
    // A marked range or shown motion intervals are passed on only when the owner reports them. The
    // owner's defaults return false, and then nothing is set.
    if (owner->MarkedRange(&from, &to)) {
        dialog.SetRange(from, to);
    }
    std::vector<ExportStretch> stretches;
    std::string source;
    if (owner->MotionStretches(&stretches, &source)) {
        dialog.SetMotionStretches(stretches, source);
    }
    dialog.exec();
}

}  // namespace

int32_t ChannelOfView(const CCamera* view)
{
    // The scan registered view i for the i-th channel in ascending order; that list stays with
    // the recording until another one is opened.
    const MediaFileMng* recording = Recording(view);
    // A viewIndex at or past channelCount is an empty cell of the square grid.
    if (recording == nullptr || view->viewIndex < 0 || view->viewIndex >= recording->channelCount ||
        !view->HasWindow()) {
        return -1;
    }
    return recording->channels[view->viewIndex];
}

void FillCameraContextMenu(CCamera* view, QMenu* menu)
{
    QAction* snapshot = menu->addAction(QStringLiteral("Save snapshot…"));
    snapshot->setEnabled(view->grid != nullptr);
    QObject::connect(snapshot, &QAction::triggered, view, [view] { SaveSnapshot(view); });
    QAction* zoomed = menu->addAction(QStringLiteral("Save zoomed region…"));
    zoomed->setEnabled(view->grid != nullptr && IsZoomed(view->Zoom()));
    QObject::connect(zoomed, &QAction::triggered, view, [view] { SaveZoomedRegion(view); });
    QAction* exportChannel = menu->addAction(QStringLiteral("Export channel…"));
    // ChannelOfView returns -1 unless the grid and its owner exist, so the short-circuit guards
    // the MediaPath call.
    exportChannel->setEnabled(ChannelOfView(view) >= 0 && !view->grid->dialog->MediaPath().empty());
    QObject::connect(exportChannel, &QAction::triggered, view, [view] { ExportChannelOf(view); });
    QAction* motion = menu->addAction(QStringLiteral("Search motion…"));
    motion->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_M));
    motion->setEnabled(view->grid != nullptr && view->grid->dialog != nullptr && view->grid->dialog->CanSearchMotion() &&
                       ChannelOfView(view) >= 0);
    QObject::connect(motion, &QAction::triggered, view, [view] { view->grid->dialog->SearchMotionIn(view->viewIndex); });
    QAction* resetZoom = menu->addAction(QStringLiteral("Reset zoom"));
    resetZoom->setEnabled(IsZoomed(view->Zoom()));
    resetZoom->setShortcut(QKeySequence(Qt::Key_0));
    QObject::connect(resetZoom, &QAction::triggered, view, [view] { view->ResetZoom(); });
    // The window's own items stay within reach where the views cover the window.
    if (view->grid != nullptr && view->grid->dialog != nullptr) {
        menu->addSeparator();
        view->grid->dialog->AddWindowActions(menu);
    }
}

bool ShowCameraContextMenu(CCamera* view, const QPoint& at)
{
    QMenu menu(view);
    FillCameraContextMenu(view, &menu);
    // exec blocks until the menu closes; the chosen action's triggered handler runs before it
    // returns.
    menu.exec(at);
    return true;
}
