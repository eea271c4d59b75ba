// The menu a right click opens on a camera view: what can be taken out of that view's channel,
// a snapshot of its picture or an export of its coded packets, and the window's own items.
#pragma once

#include <QPoint>
#include <cstdint>

class CCamera;
class QMenu;

// Shows the menu at `at` (screen coordinates) and runs the chosen command. Always true: a view
// always has its menu.
bool ShowCameraContextMenu(CCamera* view, const QPoint& at);
// Fills `menu` with the view's commands: "Save snapshot…", "Save zoomed region…" (enabled while the
// view is zoomed), "Export channel…" (enabled when the view shows a channel of a recording) and
// "Reset zoom"; then the window's own items.
void FillCameraContextMenu(CCamera* view, QMenu* menu);
// The channel number shown by the view, or -1.
int32_t ChannelOfView(const CCamera* view);
