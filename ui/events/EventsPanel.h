// The events panel beside the grid: every event of the recording in a list (time, camera, text),
// sortable, with a text filter and a camera filter, buttons for the previous and next event, and
// the event under the playhead highlighted while playing. Double-click or Enter on a row asks for
// every view to go to that event. Its index is built on a thread of its own when a recording
// opens, whether the panel is shown or not (the timeline's marks and the next-event keys use it).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/shell/ScanLoader.h"
#include "video/EventIndex.h"

class EventListModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

constexpr int32_t kEventsPanelWidth = 320;

class EventsPanel : public QWidget {
    Q_OBJECT

public:
    explicit EventsPanel(QWidget* parent = nullptr);
    ~EventsPanel() override;

    // Starts indexing the recording; `cameras`: the channel numbers of the grid's views in order.
    void Load(const std::string& mediaPath, const std::string& indexPath, std::vector<int32_t> cameras);
    // The same for a set of recordings; the events' records are the set's positions.
    void LoadSet(const RecordingSet& set, std::vector<int32_t> cameras);
    // Stops an index under way (its files are closed); a finished index stays.
    void StopLoading();
    void Clear();
    // Takes an index made elsewhere (tests and benchmarks).
    void SetIndex(std::unique_ptr<EventIndex> index, std::vector<int32_t> cameras);
    // Null until the index is there.
    const EventIndex* Index() const { return index.get(); }
    bool Loading() const { return loader.Building(); }
    const std::vector<int32_t>& Cameras() const { return cameras; }
    // What the list lets through; while the panel is shown the next and previous event follow it.
    const EventFilter& Filter() const;

    // While playing, the event going on at `time` is highlighted in the list.
    void SetPlayhead(int64_t time, bool playing);

    EventListModel* model = nullptr;
    QLineEdit* filterText = nullptr;
    QComboBox* filterCamera = nullptr;
    QTableView* list = nullptr;
    QToolButton* previousButton = nullptr;
    QToolButton* nextButton = nullptr;
    QLabel* status = nullptr;

signals:
    // A row was double-clicked or Enter pressed on it: `event` is its position in the index.
    void eventActivated(int event);
    // The header's buttons: the previous (-1) or next (1) event the filter lets through.
    void adjacentRequested(int direction);
    // The index is there (the timeline draws its marks from it).
    void indexReady();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnIndexBuilt();
    // Builds the index on the loader's thread with `build`, the panel cleared for `cameras`.
    using IndexBuilder = std::function<int32_t(EventIndex* target, ScanProgress* progress)>;
    void StartIndex(std::vector<int32_t> cameras, const IndexBuilder& build);
    void ShowIndex();
    void ApplyFilter();
    void ShowStatus();

    ScanLoader loader;
    std::unique_ptr<EventIndex> building;   // filled by the loader's thread
    std::unique_ptr<EventIndex> index;
    std::vector<int32_t> cameras;
    int32_t highlighted = -1;
};
