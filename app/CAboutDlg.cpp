/*
 * Builds the about box at run time from a dialog template. Each control's rectangle is converted
 * to pixels with the font's base units, and icon, text and push-button controls become Qt widgets
 * named by their control ids. The OK button's rectangle is kept so that a Clear cache button can
 * be placed beside it. DoModal runs the box with exec, and CreateAboutAction gives a window an
 * action that opens it.
 */
#include "app/CAboutDlg.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/DialogFont.h"
#include "resources/ResourceIds.h"
#include "store/CacheDatabase.h"
#include "ui/shell/Dialogs.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    const DialogTemplate& dialog = AboutDialogTemplate();
    setObjectName(QString::number(dialog.id));
    setWindowTitle(QString::fromLatin1(dialog.caption));
    setFont(DialogTemplateFont());
    const DialogBaseUnits base = DialogBaseUnitsOf(font());
    QRect okRect;
    // The box's size is fixed, so the template's layout is never stretched.
    setFixedSize(ScaleDialogUnits(dialog.width, base.x, 4), ScaleDialogUnits(dialog.height, base.y, 8));
    for (int32_t i = 0; i < dialog.controlCount; ++i) {
        const TemplateControl& control = dialog.controls[i];
        const QRect rect = TemplateRectToPixels(control.rect, base);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case TemplateControlKind::kStaticIcon: {
            auto* label = new QLabel(this);
            // An icon control shows the icon at the system's icon size, whatever its template size.
            label->setPixmap(LoadResourceIcon(kIconApp).pixmap(32, 32));
            label->setGeometry(rect.x(), rect.y(), 32, 32);
            widget = label;
            break;
        }
        case TemplateControlKind::kStaticText: {
            // The build's version string is appended to the template text, and plain-text format
            // shows markup-like characters literally.
            auto* label = new QLabel(QString::fromLatin1(control.text) + QStringLiteral(KVR_VERSION), this);
            label->setTextFormat(Qt::PlainText);
            label->setGeometry(rect);
            widget = label;
            break;
        }
        case TemplateControlKind::kDefaultPushButton:
        case TemplateControlKind::kPushButton: {
            auto* button = new QPushButton(QString::fromLatin1(control.text), this);
            button->setGeometry(rect);
            button->setDefault(control.kind == TemplateControlKind::kDefaultPushButton);
            // Only the control with id IDOK closes the box and records where Clear cache goes;
            // other buttons are given no click handler here.
            if (control.id == IDOK) {
                connect(button, &QPushButton::clicked, this, &QDialog::accept);
                okRect = rect;
            }
            widget = button;
            break;
        }
        default:
            break;
        }
        if (widget != nullptr) {
            // Each widget is named by its template id as text, so it can be found by that number.
            widget->setObjectName(QString::number(control.id));
        }
    }
    // Called after the loop so that okRect holds the OK button's place when the template has one.
    AddClearCacheButton(okRect);
}

// Left of OK on its row: empties the cache of motion indexes, which is only ever a shortcut.
void CAboutDlg::AddClearCacheButton(const QRect& okRect)
{
    auto* clear = new QPushButton(QStringLiteral("Clear cache"), this);
    clear->setObjectName(QStringLiteral("clearCache"));
    const int width = clear->sizeHint().width();
    // Placed half a button height left of OK, and never closer than 4 pixels to the left edge: OK
    // at x 200 with height 24 and a hint width of 80 gives 200 - 80 - 12 = 108.
    clear->setGeometry(std::max(okRect.x() - width - okRect.height() / 2, 4), okRect.y(), width, okRect.height());
    // The tooltip shows which cache file a click empties.
    clear->setToolTip(QString::fromStdString(CacheDatabase::DefaultPath()));
    connect(clear, &QPushButton::clicked, this, [this, clear] {
        // A fresh database object serves each click. Both Open and Clear must succeed; otherwise
        // Problem supplies the reason, with a fixed text when it is empty.
        CacheDatabase cache;
        if (cache.Open() != kCacheOk || cache.Clear() != kCacheOk) {
            const std::string problem = cache.Problem();
            ShowWarningMessage(this, problem.empty() ? "The cache could not be cleared." : problem);
            return;
        }
        clear->setText(QStringLiteral("Cache cleared"));
        // Disabled after one success, so a box clears the cache at most once while it is open.
        clear->setEnabled(false);
    });
}

int CAboutDlg::DoModal()
{
    return exec();
}

QAction* CreateAboutAction(QWidget* window, const std::function<void()>& show)
{
    // The window manager owns the window menu, so the about item lives in the window's context
    // menus (F1 shows the keyboard shortcuts, listed beside it).
    const char* about = LoadResourceString(kStringAbout);
    // An empty resource string means no item: the caller gets null and must check for it.
    if (about[0] == '\0') {
        return nullptr;
    }
    // Parented to window, which owns and deletes the action. The connection uses window as its
    // context, so it ends when the window does.
    auto* action = new QAction(QString::fromLatin1(about), window);
    QObject::connect(action, &QAction::triggered, window, show);
    return action;
}
