// The keyboard shortcuts of a window, all in one window: one row per command, its keys and what
// it does, filled from the window's key table each time it is shown.
#pragma once

#include <QDialog>

class QTableWidget;

class ShortcutsWindow : public QDialog {
    Q_OBJECT

public:
    // Lists the keys of `window`, its parent.
    explicit ShortcutsWindow(QWidget* window);

    // The rows anew from the window's key table.
    void Refill();
    QTableWidget* Table() const { return table; }

private:
    QWidget* window;
    QTableWidget* table;
};

// Shows `window`'s shortcuts window (made on first use, filled anew) in front, without blocking
// the window.
ShortcutsWindow* ShowShortcutsWindow(QWidget* window);
