// The rows of the events panel: a model over a recording's event index, never a widget an event.
// It shows the events a filter lets through (text contained, ignoring case, and one camera or
// all), sorted by time, camera or text either way.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "video/EventIndex.h"

class EventListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kTimeColumn, kCameraColumn, kTextColumn, kColumnCount };

    explicit EventListModel(QObject* parent = nullptr);

    // The index shown (null: none) and the grid's cameras, their channel numbers in view order.
    // The index stays its owner's and must outlive its use here.
    void SetIndex(const EventIndex* index, std::vector<int32_t> cameras);
    // Text contained, ignoring case ("" lets every text through); camera: its view number (-1: all).
    void SetFilter(const std::string& text, int32_t camera);
    // The filter as it applies to the index (its camera as a channel number).
    const EventFilter& Filter() const { return filter; }

    // The event shown in `row`, as its position in the index; -1 for no row.
    int32_t EventOfRow(int row) const;
    // The row of event `event`; -1 when the filter hides it.
    int RowOfEvent(int32_t event) const;
    // The camera's name, "Camera 6", and with `withAddress` its address after it:
    // "Camera 6 (unit 1 channel 2)".
    static QString CameraText(int32_t channelNumber, bool withAddress);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void Refilter();

    const EventIndex* events = nullptr;
    std::vector<int32_t> cameras;
    std::vector<int32_t> rows;          // positions in the index, in the order shown
    std::vector<int32_t> rowOfEvent;    // the inverse: row of each event, -1 when hidden
    std::string filterText;
    int32_t filterCamera = -1;
    EventFilter filter;
    int sortColumn = kTimeColumn;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};
