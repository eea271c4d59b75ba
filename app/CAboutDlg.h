// The about box: the program's icon, name and version, an OK button, and "Clear cache" beside it.
#pragma once

#include <QDialog>
#include <QRect>
#include <functional>

class QAction;

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the box modally; the button's result.
    int DoModal();

private:
    void AddClearCacheButton(const QRect& okRect);
};

// The about box's item for `window`'s menus, running `show`; null when the item has no text.
QAction* CreateAboutAction(QWidget* window, const std::function<void()>& show);
