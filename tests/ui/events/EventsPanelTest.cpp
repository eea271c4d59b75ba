// The events panel on its own: the rows its model shows for the filters and sort orders, and the
// event under the playhead highlighted while playing.
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/events/EventListModel.h"
#include "ui/events/EventsPanel.h"

namespace {

constexpr int64_t kBase = 159096960000;   // 2020-06-01 00:00:00 UTC

// Channel numbers 4 and 9 in the grid's first and second views; events in the index's order.
std::unique_ptr<EventIndex> FourEvents()
{
    auto index = std::make_unique<EventIndex>();
    index->events = {
        {4, kBase + 100, kBase + 300, 10, 30, "ALARM Input 2 Door contact"},
        {9, kBase + 500, kBase + 500, 50, 50, "MOTION Zone 1 Yard"},
        {4, kBase + 500, kBase + 900, 51, 90, "NOTE Delivery"},
        {9, kBase + 1200, kBase + 1200, 120, 120, "alarm input 1 window"},
    };
    index->damaged = 2;
    return index;
}

std::vector<int32_t> RowsOf(const EventListModel& model)
{
    std::vector<int32_t> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows.push_back(model.EventOfRow(row));
    }
    return rows;
}

}  // namespace

TEST(EventsPanel, FiltersAndSortOrdersShowTheRightRows)
{
    EventsPanel panel;
    panel.SetIndex(FourEvents(), {4, 9});
    EventListModel& model = *panel.model;
    EXPECT_EQ(RowsOf(model), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_NE(panel.status->text().indexOf(QStringLiteral("2 damaged")), -1);

    struct Case {
        const char* text;
        int camera;   // combo entry: 0 all, 1 the first view's camera (channel 4), 2 the second's (9)
        std::vector<int32_t> rows;
    };
    const Case cases[] = {
        {"alarm", 0, {0, 3}},   // either case
        {"ALARM", 2, {3}},
        {"", 1, {0, 2}},
        {"zone", 1, {}},
        {"", 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        panel.filterText->setText(QString::fromLatin1(c.text));
        panel.filterCamera->setCurrentIndex(c.camera);
        EXPECT_EQ(RowsOf(model), c.rows) << c.text << " camera " << c.camera;
        // The filter the next-event keys follow lets through what the list shows.
        std::vector<int32_t> passing;
        FilterEvents(*panel.Index(), panel.Filter(), &passing);
        EXPECT_EQ(passing, c.rows) << c.text << " camera " << c.camera;
    }

    model.sort(EventListModel::kCameraColumn, Qt::AscendingOrder);
    EXPECT_EQ(RowsOf(model), (std::vector<int32_t>{0, 2, 1, 3}));
    model.sort(EventListModel::kTextColumn, Qt::AscendingOrder);
    EXPECT_EQ(RowsOf(model), (std::vector<int32_t>{0, 1, 2, 3}));
    model.sort(EventListModel::kTimeColumn, Qt::DescendingOrder);
    EXPECT_EQ(RowsOf(model), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(model.RowOfEvent(1), 2);
    EXPECT_EQ(model.data(model.index(0, EventListModel::kCameraColumn), Qt::ToolTipRole).toString(),
              QStringLiteral("Camera 10 (unit 2 channel 2)"));
    EXPECT_EQ(model.data(model.index(0, EventListModel::kCameraColumn)).toString(), QStringLiteral("Camera 10"));
    EXPECT_EQ(model.data(model.index(0, EventListModel::kTimeColumn)).toString(), QStringLiteral("Jun 01 00:00:12"));
    EXPECT_EQ(model.data(model.index(0, EventListModel::kTimeColumn), Qt::ToolTipRole).toString(),
              QStringLiteral("Jun 01,2020 00:00:12.000"));
}

// A camera is named by its channel, wherever its view stands in the grid: the list's cells, their
// tooltips and the camera filter say the same name, the latter two with the recorder's address.
TEST(EventsPanel, NamesEachCameraByItsChannelNotItsView)
{
    struct Case {
        int32_t channel;
        const char* name;
        const char* withAddress;
    };
    const Case cases[] = {
        {5, "Camera 6", "Camera 6 (unit 1 channel 2)"},
        {0, "Camera 1", "Camera 1 (unit 0 channel 1)"},
        {2, "Camera 3", "Camera 3 (unit 0 channel 3)"},
    };
    auto index = std::make_unique<EventIndex>();
    std::vector<int32_t> views;
    for (const Case& c : cases) {
        const auto at = kBase + static_cast<int64_t>(views.size()) * 100;
        index->events.push_back({c.channel, at, at, 0, 0, "NOTE"});
        views.push_back(c.channel);
    }
    EventsPanel panel;
    panel.SetIndex(std::move(index), views);
    const EventListModel& model = *panel.model;
    ASSERT_EQ(panel.filterCamera->count(), 4);
    for (int row = 0; row < 3; ++row) {
        const Case& c = cases[row];
        const QModelIndex cell = model.index(row, EventListModel::kCameraColumn);
        EXPECT_EQ(model.data(cell).toString(), QString::fromLatin1(c.name)) << c.channel;
        EXPECT_EQ(model.data(cell, Qt::ToolTipRole).toString(), QString::fromLatin1(c.withAddress)) << c.channel;
        EXPECT_EQ(panel.filterCamera->itemText(row + 1), QString::fromLatin1(c.withAddress)) << c.channel;
    }
}

TEST(EventsPanel, HighlightsTheEventUnderThePlayheadWhilePlaying)
{
    EventsPanel panel;
    panel.resize(320, 400);
    panel.show();
    panel.SetIndex(FourEvents(), {4, 9});
    const auto selectedEvent = [&] {
        const QModelIndexList rows = panel.list->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : panel.model->EventOfRow(rows.front().row());
    };
    panel.SetPlayhead(kBase + 200, false);
    EXPECT_EQ(selectedEvent(), -1);   // paused: the list is left as the user has it
    panel.SetPlayhead(kBase + 200, true);
    EXPECT_EQ(selectedEvent(), 0);
    panel.SetPlayhead(kBase + 600, true);
    EXPECT_EQ(selectedEvent(), 2);
    panel.SetPlayhead(kBase + 1000, true);
    EXPECT_EQ(selectedEvent(), -1);

    // Buttons and Enter say what they ask for.
    QSignalSpy adjacent(&panel, &EventsPanel::adjacentRequested);
    QSignalSpy activated(&panel, &EventsPanel::eventActivated);
    QTest::mouseClick(panel.nextButton, Qt::LeftButton);
    QTest::mouseClick(panel.previousButton, Qt::LeftButton);
    ASSERT_EQ(adjacent.size(), 2);
    EXPECT_EQ(adjacent[0][0].toInt(), 1);
    EXPECT_EQ(adjacent[1][0].toInt(), -1);
    panel.list->setCurrentIndex(panel.model->index(3, 0));
    QTest::keyClick(panel.list, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 3);
}
