/*
 * Builds a non-modal dialog that lists the parent window's bound keys in a two-column table, one
 * row per command. Refill reads BoundKeys for the window, fills the rows, then sizes the table to
 * its contents, up to three quarters of the screen's height. ShowShortcutsWindow reuses one dialog
 * per window and refills it on every show.
 */
#include "app/ShortcutsWindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/KeyBinding.h"
#include "app/KeyMeanings.h"

namespace {

constexpr int kKeysColumn = 0;
constexpr int kMeaningColumn = 1;
// Room beside each text in its cell, and above and below it.
constexpr int kCellPadding = 16;
constexpr int kRowPadding = 8;

}  // namespace

ShortcutsWindow::ShortcutsWindow(QWidget* window) : QDialog(window), window(window), table(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("Keys"), QStringLiteral("What they do")});
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one text line plus kRowPadding, which matches setWordWrap(false)
    // below.
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setWordWrap(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    Refill();
}

void ShortcutsWindow::Refill()
{
    const std::vector<std::vector<QKeySequence>> rows = BoundKeys(window);
    table->setRowCount(static_cast<int>(rows.size()));
    for (size_t row = 0; row < rows.size(); ++row) {
        QStringList keys;
        QString meaning;
        for (const QKeySequence& key : rows[row]) {
            keys.append(key.toString(QKeySequence::NativeText));
            // The row's meaning is that of its first key with a non-empty KeyMeaning; later keys
            // only add to the keys column.
            if (meaning.isEmpty()) {
                meaning = QString::fromLatin1(KeyMeaning(key));
            }
        }
        const int at = static_cast<int>(row);
        table->setItem(at, kKeysColumn, new QTableWidgetItem(keys.join(QStringLiteral("  or  "))));
        table->setItem(at, kMeaningColumn, new QTableWidgetItem(meaning));
    }
    // Every row at once where the screen allows, each on one line; a scroll bar beyond.
    table->resizeColumnsToContents();
    for (const int column : {kKeysColumn, kMeaningColumn}) {
        table->setColumnWidth(column, table->columnWidth(column) + kCellPadding);
    }
    const int frame = 2 * table->frameWidth();
    // The vertical scroll bar's width is always counted, so the columns keep their width when the
    // bar appears.
    const int width = table->horizontalHeader()->length() + frame + table->verticalScrollBar()->sizeHint().width();
    const int height = table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length() + frame;
    // An available height of 1000 caps the table at 750; without a screen the height is not
    // capped.
    const int most = screen() != nullptr ? screen()->availableGeometry().height() * 3 / 4 : height;
    table->setMinimumSize(width, std::min(height, most));
    adjustSize();
}

ShortcutsWindow* ShowShortcutsWindow(QWidget* window)
{
    // Only a direct child counts, so each window keeps at most one dialog made by this function.
    auto* shortcuts = window->findChild<ShortcutsWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (shortcuts == nullptr) {
        shortcuts = new ShortcutsWindow(window);
    } else {
        shortcuts->Refill();
    }
    shortcuts->show();
    shortcuts->raise();
    shortcuts->activateWindow();
    return shortcuts;
}
