/*
 * Binds window-wide shortcuts and records each binding's keys as one row of a table kept as a
 * dynamic property on the window. BoundKeys reads the table back in binding order, one row per
 * BindKeys or ListKeys call.
 */
#include "app/KeyBinding.h"

#include <QList>
#include <QShortcut>
#include <QVariant>
#include <QWidget>

namespace {

// The table lives on the window it belongs to, and goes with it.
constexpr char kKeyTableProperty[] = "kvrKeyTable";
using KeyTable = QList<QList<QKeySequence>>;

}  // namespace

void BindKeys(QWidget* window, std::initializer_list<QKeySequence> keys, const std::function<void()>& command)
{
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, window);
        // WindowShortcut fires whichever child of the window has focus.
        shortcut->setContext(Qt::WindowShortcut);
        // The window is the connection's context, so the connection ends with the window.
        QObject::connect(shortcut, &QShortcut::activated, window, command);
    }
    ListKeys(window, keys);
}

void ListKeys(QWidget* window, std::initializer_list<QKeySequence> keys)
{
    // A read-modify-write. On the first call, the absent property yields an empty table.
    KeyTable table = window->property(kKeyTableProperty).value<KeyTable>();
    table.append(QList<QKeySequence>(keys));
    window->setProperty(kKeyTableProperty, QVariant::fromValue(table));
}

std::vector<std::vector<QKeySequence>> BoundKeys(const QWidget* window)
{
    std::vector<std::vector<QKeySequence>> rows;
    for (const QList<QKeySequence>& keys : window->property(kKeyTableProperty).value<KeyTable>()) {
        rows.emplace_back(keys.begin(), keys.end());
    }
    return rows;
}
