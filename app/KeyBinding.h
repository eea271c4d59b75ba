// Keys that work anywhere in a window, for the window's controllers as for the dialog.
#pragma once

#include <QKeySequence>
#include <functional>
#include <initializer_list>

class QWidget;

// Each of `keys`, pressed anywhere in `window`, runs `command`.
void BindKeys(QWidget* window, std::initializer_list<QKeySequence> keys, const std::function<void()>& command);
