/*
 * Presents an `EventIndex` as a three-column table of time, camera and event text. `rows` maps
 * each view row to an event's index, and `rowOfEvent` maps an event back to its row, or to -1.
 * Every change of index, filter or sort resets the model around `Refilter`, which rebuilds both
 * maps. Filtering and sorting are therefore always applied together.
 */
#include "ui/events/EventListModel.h"

#include <algorithm>

#include "recording/CameraName.h"
#include "recording/CaptionText.h"

EventListModel::EventListModel(QObject* parent) : QAbstractTableModel(parent) {}

// With a null index the table is empty.
void EventListModel::SetIndex(const EventIndex* index, std::vector<int32_t> newCameras)
{
    beginResetModel();
    events = index;
    cameras = std::move(newCameras);
    Refilter();
    endResetModel();
}

// `camera` is a position in `cameras`, not a channel number.
void EventListModel::SetFilter(const std::string& text, int32_t camera)
{
    beginResetModel();
    filterText = text;
    filterCamera = camera;
    Refilter();
    endResetModel();
}

void EventListModel::Refilter()
{
    rows.clear();
    rowOfEvent.clear();
    // A negative or out-of-range position means any camera. With `cameras` {4, 7}, position 1
    // filters on channel 7.
    const bool anyCamera = filterCamera < 0 || filterCamera >= static_cast<int32_t>(cameras.size());
    filter = EventFilter(filterText, anyCamera ? -1 : cameras[static_cast<size_t>(filterCamera)]);
    // With no index both maps stay empty, so every lookup returns -1.
    if (events == nullptr) {
        return;
    }
    FilterEvents(*events, filter, &rows);
    // The index is in time order already; other orders are sorted here.
    if (sortColumn != kTimeColumn || sortOrder != Qt::AscendingOrder) {
        const auto& list = events->events;
        // Ties, and the time column, fall back to the event index, which is the index's time
        // order. Equal cameras or texts therefore stay in time order.
        const auto less = [&](int32_t a, int32_t b) {
            const RecordingEvent& x = list[static_cast<size_t>(a)];
            const RecordingEvent& y = list[static_cast<size_t>(b)];
            if (sortColumn == kCameraColumn && x.channelNumber != y.channelNumber) {
                return x.channelNumber < y.channelNumber;
            }
            if (sortColumn == kTextColumn) {
                // The text is compared byte by byte, which is case-sensitive.
                const int order = x.text.compare(y.text);
                if (order != 0) {
                    return order < 0;
                }
            }
            return a < b;
        };
        if (sortOrder == Qt::AscendingOrder) {
            std::stable_sort(rows.begin(), rows.end(), less);
        } else {
            // Swapping the arguments reverses the ties as well, so descending order puts later
            // events first.
            std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) { return less(b, a); });
        }
    }
    // Events that the filter drops keep -1.
    rowOfEvent.assign(events->events.size(), -1);
    for (size_t row = 0; row < rows.size(); ++row) {
        rowOfEvent[static_cast<size_t>(rows[row])] = static_cast<int32_t>(row);
    }
}

int32_t EventListModel::EventOfRow(int row) const
{
    // Rows out of range give -1.
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : -1;
}

int EventListModel::RowOfEvent(int32_t event) const
{
    return event >= 0 && event < static_cast<int32_t>(rowOfEvent.size()) ? rowOfEvent[static_cast<size_t>(event)] : -1;
}

QString EventListModel::CameraText(int32_t channelNumber, bool withAddress)
{
    const std::string name = CameraName(channelNumber);
    // With an address, the text reads as the name followed by "(address)".
    return QString::fromStdString(withAddress ? name + " (" + CameraAddress(channelNumber) + ")" : name);
}

int EventListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so any valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int EventListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const
{
    const int32_t event = EventOfRow(index.row());
    // Only text and tooltips are served; every other role gets an empty value.
    if (event < 0 || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return QVariant();
    }
    // The list is narrow: its cells say the short form, their tooltips the whole.
    const bool whole = role == Qt::ToolTipRole;
    // `events` can't be null here, because a valid row needs a non-empty `rows`.
    const RecordingEvent& item = events->events[static_cast<size_t>(event)];
    switch (index.column()) {
    case kTimeColumn: {
        char caption[kCaptionCapacity] = {};
        FormatWallClockCaption(item.first, caption, sizeof caption);
        // A caption shorter than 20 characters is shown whole.
        const QString text = QString::fromLatin1(caption);
        // "Mar 05 14:07:09" of "Mar 05,2010 14:07:09.350".
        return whole || text.size() < 20 ? text : text.left(6) + text.mid(11, 9);
    }
    case kCameraColumn:
        return CameraText(item.channelNumber, whole);
    case kTextColumn:
        return QString::fromStdString(item.text);
    default:
        return QVariant();
    }
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal headers have labels.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case kTimeColumn:
        return QStringLiteral("Time");
    case kCameraColumn:
        return QStringLiteral("Camera");
    case kTextColumn:
        return QStringLiteral("Event");
    default:
        return QVariant();
    }
}

void EventListModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range column is ignored and the order stays as it was.
    if (column < 0 || column >= kColumnCount) {
        return;
    }
    beginResetModel();
    sortColumn = column;
    sortOrder = order;
    Refilter();
    endResetModel();
}
