#include "app/DialogControls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/DialogFont.h"
#include "resources/ResourceIds.h"

namespace {

// The grid's margins in the window: the controls take the bottom 90 pixels.
constexpr int kGridMargin = 5;
constexpr int kControlsHeight = 90;
// The right edge of the rightmost control (OPEN).
constexpr int kControlsRight = 605;
// The least height of a shown timeline: its ruler and a few lanes; below it the strip hides.
constexpr int kUnderPanelMinimum = 40;
// The trackbar's range until a recording gives it one.
constexpr int kTrackbarDefaultMax = 100;

QWidget* CreateControl(const TemplateControl& control, QWidget* parent)
{
    const QString text = QString::fromLatin1(control.text);
    switch (control.kind) {
    case TemplateControlKind::kPushButton:
    case TemplateControlKind::kDefaultPushButton:
        return new QPushButton(text, parent);
    case TemplateControlKind::kTrackbar: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setTickPosition(QSlider::NoTicks);
        slider->setRange(0, kTrackbarDefaultMax);
        return slider;
    }
    case TemplateControlKind::kDropDownList:
        return new QComboBox(parent);
    case TemplateControlKind::kCheckBox:
        return new QCheckBox(text, parent);
    case TemplateControlKind::kStaticText:
    case TemplateControlKind::kStaticIcon:
        break;
    }
    return nullptr;
}

// Where a resized window puts a control: pixels from the left, and from the bottom edge.
struct BottomPlacement {
    int32_t id;
    int x;
    int fromBottom;
    int width;
    int height;
};

constexpr BottomPlacement kBottomPlacements[] = {
    {IDC_SLIDER_POSITION, 20, 80, 241, 30},     {IDC_BUTTON_REVERSE, 20, 45, 35, 35},
    {IDC_BUTTON_STEP_BACK, 65, 45, 35, 35},     {IDC_BUTTON_PAUSE, 110, 45, 35, 35},
    {IDC_BUTTON_STEP_FORWARD, 155, 45, 35, 35}, {IDC_BUTTON_PLAY, 200, 45, 35, 35},
    {IDC_BUTTON_STOP, 245, 45, 35, 35},         {IDC_COMBO_SPEED, 290, 40, 74, 100},
    {IDC_BUTTON_SNAPSHOT, 390, 80, 40, 40},     {IDC_BUTTON_MUTE, 480, 80, 25, 25},
    {IDC_SLIDER_VOLUME, 508, 80, 90, 30},       {IDC_CHECK_ORIGINAL_SIZE, 480, 40, 90, 20},
    {IDC_BUTTON_OPEN, 570, 45, 35, 35},
};

// The column beside the grid. Its panels' preferred heights (a wrapped label's among them) make no
// claim on the window's height, which would squeeze the timeline: the column takes the grid's row,
// never below the least height FitPanelsBesideGrid gives it.
class PanelColumn : public QWidget {
public:
    explicit PanelColumn(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    }
    bool hasHeightForWidth() const override { return false; }
};

}  // namespace

void CreateTemplateControls(QWidget* dialog, const DialogBaseUnits& units)
{
    const DialogTemplate& main = MainDialogTemplate();
    for (int32_t i = 0; i < main.controlCount; ++i) {
        const TemplateControl& control = main.controls[i];
        QWidget* widget = CreateControl(control, dialog);
        if (widget == nullptr) {
            continue;
        }
        widget->setObjectName(QString::number(control.id));
        widget->setProperty("controlId", control.id);
        PlaceControl(widget, TemplateRectToPixels(control.rect, units));
        widget->show();
    }
}

void PlaceControl(QWidget* control, const QRect& rect)
{
    // A drop-down list's template height includes its dropped list; the closed box keeps its own.
    QRect placed = rect;
    if (qobject_cast<const QComboBox*>(control) != nullptr) {
        placed.setHeight(control->sizeHint().height());
    }
    control->setGeometry(placed);
}

void SetButtonIcon(QPushButton* button, const QIcon& icon, int size)
{
    if (!button->text().isEmpty()) {
        button->setAccessibleName(button->text());
        button->setText(QString());
    }
    button->setIcon(icon);
    button->setIconSize(QSize(size, size));
}

void SetControlToolTips(QWidget* dialog)
{
    const std::pair<int32_t, const char*> tips[] = {
        {IDC_BUTTON_REVERSE, "Play backwards"},
        {IDC_BUTTON_STEP_BACK, "Step back (Left)\nExact step back: , or Shift+Left"},
        {IDC_BUTTON_PAUSE, "Pause (Space: play or pause)"},
        {IDC_BUTTON_STEP_FORWARD, "Step forward (Right)\nExact step forward: . or Shift+Right"},
        {IDC_BUTTON_PLAY, "Play (Space: play or pause)"},
        {IDC_BUTTON_STOP, "Stop"},
        {IDC_BUTTON_OPEN, "Open recordings (Ctrl+O; a folder of them: Ctrl+Shift+O; or drop them on the window)"},
        {IDC_BUTTON_SNAPSHOT, "Save the selected view's picture (Ctrl+S)"},
        {IDC_BUTTON_MUTE, kMuteTip},
        {IDC_COMBO_SPEED, kSpeedListTip},
        {IDC_CHECK_ORIGINAL_SIZE, "Show pictures at their own size"},
        {IDC_SLIDER_VOLUME, "Volume"},
    };
    for (const auto& [id, tip] : tips) {
        if (QWidget* control = FindControl<QWidget>(dialog, id)) {
            control->setToolTip(QString::fromLatin1(tip));
        }
    }
}

void PlaceControlsFromBottom(QWidget* dialog, int height)
{
    for (const BottomPlacement& placement : kBottomPlacements) {
        QWidget* control = FindControl<QWidget>(dialog, placement.id);
        if (control == nullptr) {
            continue;   // not made yet
        }
        PlaceControl(control, QRect(placement.x, height - placement.fromBottom, placement.width, placement.height));
        control->update();
    }
    dialog->update();
}

QSize MinimumWindowSize()
{
    return QSize(kControlsRight + kGridMargin, kControlsHeight + kGridMinimum.height());
}

void LayOutGridArea(QWidget* dialog, QWidget* grid)
{
    auto* layout = new QVBoxLayout(dialog);
    // The window's least size is set here, for the controls placed by hand as for the grid: the
    // layout sets none.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    dialog->setMinimumSize(MinimumWindowSize());
    grid->setMinimumSize(kGridMinimum);
    layout->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, kControlsHeight - kGridMargin);
    layout->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setSpacing(kGridMargin);
    row->addWidget(grid, 1);
    layout->addLayout(row, 1);
}

QWidget* MakePanelColumn(QWidget* dialog)
{
    return new PanelColumn(dialog);
}

void LayOutPanels(QWidget* dialog, QWidget* beside, QWidget* under)
{
    auto* layout = static_cast<QVBoxLayout*>(dialog->layout());
    static_cast<QHBoxLayout*>(layout->itemAt(0)->layout())->addWidget(beside);
    layout->addWidget(under);
    // A squeezed timeline keeps a readable height; FitPanelsBesideGrid hides it below that.
    under->setMinimumHeight(std::max(under->minimumHeight(), kUnderPanelMinimum));
}

void FitPanelsBesideGrid(QWidget* dialog, QWidget* column, const std::vector<PanelWish>& beside,
                         const PanelWish& under)
{
    const QSize area(dialog->width() - 2 * kGridMargin, dialog->height() - kControlsHeight);
    const auto least = [](const QWidget* panel) { return panel->minimumSize().expandedTo(panel->minimumSizeHint()); };
    // The timeline shows whenever the grid leaves it its least height: the column fits in the rest.
    const bool underFits = under.wanted && area.height() - kGridMinimum.height() >= least(under.panel).height();
    const int columnRoom = area.height() - (underFits ? least(under.panel).height() : 0);
    const int widthRoom = area.width() - kGridMinimum.width() - kGridMargin;
    const int spacing = std::max(0, column->layout()->spacing());
    // The column's least is the sum of its shown panels' least heights: each panel is weighed alone,
    // so one that does not fit gives way without taking the others with it.
    int columnLeast = 0;
    int shownCount = 0;
    for (const PanelWish& wish : beside) {
        const QSize panelLeast = least(wish.panel);
        const int withPanel = columnLeast + (shownCount > 0 ? spacing : 0) + panelLeast.height();
        const bool fits = wish.wanted && panelLeast.width() <= widthRoom && withPanel <= columnRoom;
        if (fits) {
            columnLeast = withPanel;
            ++shownCount;
        }
        wish.panel->setVisible(fits);
    }
    column->setMinimumHeight(columnLeast);
    column->setVisible(shownCount > 0);
    under.panel->setVisible(underFits);
    // Shown or hidden, a panel takes or gives back its room at once.
    dialog->layout()->invalidate();
    dialog->layout()->activate();
}
