// Keys that work anywhere in a window, for the window's controllers as for the dialog. Every key
// bound joins the window's key table, which the shortcuts window lists: a key bound anywhere is
// listed there without more ado.
#pragma once

#include <QKeySequence>
#include <functional>
#include <initializer_list>
#include <vector>

class QWidget;

// Each of `keys`, pressed anywhere in `window`, runs `command`.
void BindKeys(QWidget* window, std::initializer_list<QKeySequence> keys, const std::function<void()>& command);
// Keys `window` takes in its own key handler rather than through BindKeys: listed all the same.
void ListKeys(QWidget* window, std::initializer_list<QKeySequence> keys);
// `window`'s key table: the keys of each command, in the order they were bound.
std::vector<std::vector<QKeySequence>> BoundKeys(const QWidget* window);
