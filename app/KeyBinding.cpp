#include "app/KeyBinding.h"

#include <QShortcut>
#include <QWidget>

void BindKeys(QWidget* window, std::initializer_list<QKeySequence> keys, const std::function<void()>& command)
{
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, command);
    }
}
