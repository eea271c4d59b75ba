#include "app/ExportsController.h"

#include <QWidget>

#include "platform/FreedMemory.h"
#include "ui/export/ExportQueue.h"
#include "ui/export/ExportQueuePanel.h"
#include "ui/shell/Dialogs.h"

ExportsController::ExportsController(QWidget* window)
    : QObject(window), window(window), queue(new ExportQueue(this)), panel(new ExportQueuePanel(queue, window))
{
    // An export's buffers (a muxer's, the index read for it) are freed by the time it ends.
    connect(queue, &ExportQueue::jobEnded, this, [] { ReturnFreedMemory(); });
}

bool ExportsController::MayClose()
{
    if (!queue->Busy()) {
        return true;
    }
    if (!AskQuestion(window, "An export is still running or waiting. Cancel it and close the player? "
                             "Nothing of it is left behind.")) {
        return false;
    }
    queue->CancelAll();
    return true;
}
