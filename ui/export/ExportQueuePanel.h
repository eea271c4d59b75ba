// The window's exports in a small panel of their own: one row for each, with what it exports,
// its progress, a button to cancel it while it waits or runs, and one to open its folder when it
// is done. It shows itself when an export is queued.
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
        QLabel* title = nullptr;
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
