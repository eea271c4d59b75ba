// The window's exports in a small window of their own: one row for each, with what it exports,
// how it stands (waiting, its stage with a progress bar while it runs, done, failed in red with
// the whole reason, cancelled), a button to cancel it while it waits or runs, and one to open its
// folder when it is done. Rows keep the height their wrapped texts need and the list scrolls.
// It shows itself when an export is queued.
#pragma once

#include <QWidget>
#include <cstdint>
#include <map>

class ExportQueue;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class ExportQueuePanel : public QWidget {
    Q_OBJECT

public:
    ExportQueuePanel(ExportQueue* queue, QWidget* parent);

    struct Row {
        QWidget* box = nullptr;     // the row's frame in the list
        QLabel* title = nullptr;    // what it exports
        QLabel* state = nullptr;    // how it stands, wrapped whole
        QProgressBar* progress = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* openFolder = nullptr;
    };
    // The row of export `id`; null when it has none.
    const Row* RowOf(int32_t id) const;

private:
    void OnChanged();
    void AddRow(int32_t id);

    ExportQueue* queue;
    QVBoxLayout* rows = nullptr;
    std::map<int32_t, Row> rowOfJob;
};
