// The window's exports: the queue they run in one after another beside playback, the panel that
// shows it, and the question before a window with exports still under way closes.
#pragma once

#include <QObject>

class ExportQueue;
class ExportQueuePanel;
class QWidget;

class ExportsController : public QObject {
    Q_OBJECT

public:
    explicit ExportsController(QWidget* window);

    ExportQueue* Queue() const { return queue; }
    ExportQueuePanel* Panel() const { return panel; }
    // Asks before an export still queued or running is given up (and then cancels them all);
    // true when the window may close.
    bool MayClose();

private:
    QWidget* window;
    ExportQueue* queue;
    ExportQueuePanel* panel;
};
