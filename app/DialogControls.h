// The main dialog's template controls: made from the template at its places, found again by id,
// given icons and tooltips, and placed by pixels from the bottom edge as the window resizes.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/DialogTemplate.h"

class QIcon;
class QPushButton;
class QWidget;

// Makes every control of the main template as a child of `dialog`, at its template place.
void CreateTemplateControls(QWidget* dialog, const DialogBaseUnits& units);
// The direct child of `dialog` made for control `id`, as its type; null when there is none.
template <typename T>
T* FindControl(QWidget* dialog, int32_t id)
{
    return dialog->findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
}
// Places a control; a drop-down list keeps its own closed height.
void PlaceControl(QWidget* control, const QRect& rect);
// Every control at its place in a window `height` pixels high, by pixels from the bottom edge.
void PlaceControlsFromBottom(QWidget* dialog, int height);
// A button that shows an icon in place of its text keeps the text for assistive tools.
void SetButtonIcon(QPushButton* button, const QIcon& icon, int size);
// Each control's tooltip, naming its keys.
void SetControlToolTips(QWidget* dialog);
// Two of them change with the speed: the speed list's says how playback keeps up, the mute
// button's that sound plays at "Normal" only.
constexpr char kSpeedListTip[] = "Speed (+ faster, - slower)";
constexpr char kMuteTip[] = "Mute (M)";
constexpr char kSoundOffAtSpeedTip[] = "Sound is off at this speed: it plays at Normal only (M)";
// The grid fills what the controls leave (all but 5 pixels round it and the bottom 90); the events
// panel goes beside it and the timeline under both, each taking its room while shown. The window
// is never smaller than MinimumWindowSize, nor the grid than kGridMinimum.
void LayOutGridArea(QWidget* dialog, QWidget* grid);
// The column of panels beside the grid, for LayOutPanels.
QWidget* MakePanelColumn(QWidget* dialog);
void LayOutPanels(QWidget* dialog, QWidget* beside, QWidget* under);

// The grid's least size: at 64 cameras (8 rows) every title bar still shows.
constexpr QSize kGridMinimum(240, 160);
// The controls' row (605 pixels wide from the left edge, 90 high at the bottom) with 5 pixels
// beyond it, over the grid at its least size.
QSize MinimumWindowSize();

// A panel of the window and whether the user wants it shown.
struct PanelWish {
    QWidget* panel;
    bool wanted;
};
// Shows each wanted panel while the window has room for it with the grid at its least size, and
// hides it otherwise: the panels give way before the grid does, and come back with the room. The
// timeline under the grid gives way when the window is too short for it; the panels of `column`
// beside the grid share what it leaves, each giving way alone when too wide or when the panels
// before it in `beside` leave it too little height.
void FitPanelsBesideGrid(QWidget* dialog, QWidget* column, const std::vector<PanelWish>& beside,
                         const PanelWish& under);
