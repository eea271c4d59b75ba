// The about box: the program's icon, name and version, and an OK button.
#pragma once

#include <QDialog>
#include <functional>

class QAction;

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the box modally; the button's result.
    int DoModal();
};

// The about box's item for `window`'s menus, running `show`; null when the item has no text.
QAction* CreateAboutAction(QWidget* window, const std::function<void()>& show);
