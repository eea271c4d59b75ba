/*
 * Builds the motion search panel's widgets and turns user actions into signals, doing no searching
 * itself. Sensitivity and least-duration edits both emit queryChanged, after which the listener
 * reads Sensitivity and MinHundredths. The controller fills the results list through SetResults,
 * and a double-click or Enter on a row emits resultActivated with that row's index, which is its
 * position in the rows last given. "Play motion only" is enabled only while there are results.
 */
#include "ui/motion/MotionPanel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "motion/MotionQuery.h"

MotionPanel::MotionPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("<b>Motion search</b>"), this);
    close = new QPushButton(QStringLiteral("Close"), this);
    top->addWidget(title);
    top->addStretch();
    top->addWidget(close);
    layout->addLayout(top);
    progress = new QLabel(this);
    regionText = new QLabel(this);
    regionText->setWordWrap(true);
    layout->addWidget(progress);
    layout->addWidget(regionText);
    auto* form = new QFormLayout;
    sensitivity = new QSpinBox(this);
    sensitivity->setRange(kMotionSensitivityLeast, kMotionSensitivityMost);
    sensitivity->setValue(kMotionSensitivityDefault);
    sensitivity->setToolTip(QStringLiteral("1: only large changes; 10: the smallest above the camera's own noise"));
    minSeconds = new QDoubleSpinBox(this);
    // Up to an hour, in tenths of a second.
    minSeconds->setRange(0, 3600);
    minSeconds->setDecimals(1);
    minSeconds->setSuffix(QStringLiteral(" s"));
    form->addRow(QStringLiteral("Sensitivity:"), sensitivity);
    form->addRow(QStringLiteral("At least:"), minSeconds);
    layout->addLayout(form);
    clearRegions = new QPushButton(QStringLiteral("Clear regions"), this);
    layout->addWidget(clearRegions);
    playMotionOnly = new QCheckBox(QStringLiteral("Play motion only"), this);
    playMotionOnly->setObjectName(QStringLiteral("playMotionOnly"));
    playMotionOnly->setToolTip(QStringLiteral("Play runs through the intervals found and jumps over the rest"));
    // Stays disabled until SetResults receives at least one row.
    playMotionOnly->setEnabled(false);
    layout->addWidget(playMotionOnly);
    results = new QTreeWidget(this);
    results->setRootIsDecorated(false);
    results->setColumnCount(4);
    results->setHeaderLabels({QStringLiteral("Camera"), QStringLiteral("Start"), QStringLiteral("End"),
                              QStringLiteral("Peak")});
    results->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Stretch 1 gives the results list all spare height.
    layout->addWidget(results, 1);
    // The signal carries no value; listeners read the current settings through the getters.
    connect(sensitivity, &QSpinBox::valueChanged, this, [this] { emit queryChanged(); });
    connect(minSeconds, &QDoubleSpinBox::valueChanged, this, [this] { emit queryChanged(); });
    connect(playMotionOnly, &QCheckBox::toggled, this, [this] { emit playMotionOnlyChanged(); });
    connect(clearRegions, &QPushButton::clicked, this, [this] { emit clearRegionsClicked(); });
    connect(close, &QPushButton::clicked, this, [this] { emit closeClicked(); });
    // Items are appended in the order of the rows given, so the top-level index equals the row's
    // index in that vector.
    connect(results, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { emit resultActivated(results->indexOfTopLevelItem(item)); });
}

void MotionPanel::SetProgress(const std::string& text)
{
    progress->setText(QString::fromStdString(text));
}

void MotionPanel::SetRegionText(const std::string& text)
{
    regionText->setText(QString::fromStdString(text));
}

void MotionPanel::SetResults(const std::vector<MotionResultRow>& rows)
{
    // Replaces the previous results wholesale; clear deletes the old items.
    results->clear();
    for (const MotionResultRow& row : rows) {
        auto* item = new QTreeWidgetItem(results);
        item->setText(0, QString::fromStdString(row.camera));
        item->setText(1, QString::fromStdString(row.start));
        item->setText(2, QString::fromStdString(row.end));
        item->setText(3, QString::number(row.peak));
    }
    // Disabling leaves the check state as it was, which is why PlayMotionOnly also checks the
    // count.
    playMotionOnly->setEnabled(!rows.empty());
}

void MotionPanel::SelectResult(int32_t row)
{
    // topLevelItem returns null for an index out of range, so -1 or a stale index is ignored.
    if (QTreeWidgetItem* item = results->topLevelItem(row)) {
        results->setCurrentItem(item);
        results->scrollToItem(item);
    }
}

int32_t MotionPanel::SelectedResult() const
{
    // -1 when no row is current.
    return results->currentItem() != nullptr ? results->indexOfTopLevelItem(results->currentItem()) : -1;
}

int32_t MotionPanel::ResultCount() const
{
    return results->topLevelItemCount();
}

int32_t MotionPanel::Sensitivity() const
{
    return sensitivity->value();
}

int64_t MotionPanel::MinHundredths() const
{
    // Tenths of a second to hundredths: 2.5 s gives 250; rounding absorbs floating error such as
    // 0.29999.
    return std::llround(minSeconds->value() * 100);
}

bool MotionPanel::PlayMotionOnly() const
{
    // A box left ticked while disabled with no results counts as off.
    return playMotionOnly->isChecked() && ResultCount() > 0;
}

void MotionPanel::Clear()
{
    // Sensitivity, least duration and the box's check state are kept; only the results and texts
    // go.
    results->clear();
    playMotionOnly->setEnabled(false);
    progress->clear();
    regionText->clear();
}

void MotionPanel::keyPressEvent(QKeyEvent* event)
{
    // Enter with a current row acts like a double-click; any other key, or Enter with nothing
    // current, goes to the default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && SelectedResult() >= 0) {
        emit resultActivated(SelectedResult());
        return;
    }
    QWidget::keyPressEvent(event);
}
