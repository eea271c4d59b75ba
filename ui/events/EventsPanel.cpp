/*
 * Builds the events panel's widgets and drives its list model. A recording is indexed on the
 * loader's thread into `building`; when the loader reports it finished, the product moves into
 * `index`, the camera filter is refilled and the model is pointed at it. Filter edits go to the
 * model's SetFilter, and the status line recounts the rows the filter lets through. Activating a
 * row by double-click or Enter maps the row back to an index position before signalling. Clear and
 * each new load stop the loader first, and the model drops its index pointer before that index is
 * released.
 */
#include "ui/events/EventsPanel.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/events/EventListModel.h"

EventsPanel::EventsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("events"));
    // The model is the panel's child and exists before the view, so setModel below can take it.
    model = new EventListModel(this);

    auto* title = new QLabel(QStringLiteral("<b>Events</b>"), this);
    previousButton = new QToolButton(this);
    previousButton->setArrowType(Qt::LeftArrow);
    previousButton->setToolTip(QStringLiteral("Previous event the filter lets through (Ctrl+Left)\n"
                                              "Of the selected camera: Alt+Left"));
    nextButton = new QToolButton(this);
    nextButton->setArrowType(Qt::RightArrow);
    nextButton->setToolTip(QStringLiteral("Next event the filter lets through (Ctrl+Right)\n"
                                          "Of the selected camera: Alt+Right"));
    auto* header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(previousButton);
    header->addWidget(nextButton);

    filterText = new QLineEdit(this);
    filterText->setPlaceholderText(QStringLiteral("Filter: text contains…"));
    filterText->setClearButtonEnabled(true);
    filterCamera = new QComboBox(this);
    // The first entry stands for all cameras, so a combo position minus one is a view number and
    // position 0 gives -1; ShowIndex rebuilds the list with this entry kept first.
    filterCamera->addItem(QStringLiteral("All cameras"));

    list = new QTableView(this);
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(true);
    // The view calls the model's sort with this column and order, so the list starts by time,
    // earliest first.
    list->sortByColumn(EventListModel::kTimeColumn, Qt::AscendingOrder);
    list->verticalHeader()->hide();
    // Rows of one height: the view then lays out 100,000 rows without measuring each.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrics = list->fontMetrics();
    // Each width is measured from sample text as wide as a time or a camera name, plus 12 pixels
    // of padding; the text column stretches over what is left.
    list->setColumnWidth(EventListModel::kTimeColumn, metrics.horizontalAdvance(QStringLiteral("Mmm 00 00:00:00")) + 12);
    list->setColumnWidth(EventListModel::kCameraColumn, metrics.horizontalAdvance(QStringLiteral("Camera 000")) + 12);
    list->setWordWrap(false);
    // The panel sees the list's key presses first, in eventFilter, which turns Enter into an
    // activation.
    list->installEventFilter(this);

    status = new QLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(filterText);
    layout->addWidget(filterCamera);
    layout->addWidget(list, 1);
    layout->addWidget(status);

    // The filter is applied again on every keystroke and on every camera choice.
    connect(filterText, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(filterCamera, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    connect(list, &QTableView::doubleClicked, this, [this](const QModelIndex& row) {
        // The view's row is mapped to an index position because sorting and filtering make the two
        // differ.
        const int32_t event = model->EventOfRow(row.row());
        if (event >= 0) {
            emit eventActivated(event);
        }
    });
    connect(previousButton, &QToolButton::clicked, this, [this] { emit adjacentRequested(-1); });
    connect(nextButton, &QToolButton::clicked, this, [this] { emit adjacentRequested(1); });
    ShowStatus();
}

EventsPanel::~EventsPanel()
{
    // The loader's thread writes into `building`, and its callbacks capture this panel, so it is
    // stopped before the members go.
    loader.Stop();
}

void EventsPanel::Load(const std::string& mediaPath, const std::string& indexPath, std::vector<int32_t> newCameras)
{
    // The lambda holds copies of both paths, so the build on the loader's thread does not depend
    // on the caller's strings.
    StartIndex(std::move(newCameras), [mediaPath, indexPath](EventIndex* target, ScanProgress* progress) {
        return BuildEventIndex(mediaPath.c_str(), indexPath.c_str(), target, progress);
    });
}

void EventsPanel::LoadSet(const RecordingSet& set, std::vector<int32_t> newCameras)
{
    // A set of one part is indexed as a single recording; every other size goes to the set
    // builder.
    if (set.parts.size() == 1) {
        Load(set.parts.front().mediaPath, set.parts.front().indexPath, std::move(newCameras));
        return;
    }
    StartIndex(std::move(newCameras), [set](EventIndex* target, ScanProgress* progress) {
        return BuildSetEventIndex(set, target, progress);
    });
}

void EventsPanel::StartIndex(std::vector<int32_t> newCameras, const IndexBuilder& build)
{
    // Clear stops any earlier load and empties `cameras`, so the new cameras are stored only after
    // it.
    Clear();
    cameras = std::move(newCameras);
    building = std::make_unique<EventIndex>();
    // The loader's thread fills the index through this raw pointer, while `building` keeps
    // ownership here until OnIndexBuilt takes the product.
    EventIndex* target = building.get();
    // The first callback takes the finished index; the second refreshes the status line, which
    // reads the loader's fraction for its percentage.
    loader.Start([build, target](ScanProgress* progress) { return build(target, progress); }, this,
                 [this] { OnIndexBuilt(); }, [this] { ShowStatus(); });
    ShowStatus();
}

const EventFilter& EventsPanel::Filter() const
{
    return model->Filter();
}

void EventsPanel::StopLoading()
{
    // With no load under way there is nothing to stop, and a finished index stays shown.
    if (!loader.Building()) {
        return;
    }
    loader.Stop();
    ShowStatus();
}

void EventsPanel::Clear()
{
    loader.Stop();
    // The model lets go of its pointer before the index it points into is released.
    model->SetIndex(nullptr, {});
    index.reset();
    cameras.clear();
    highlighted = -1;
    ShowStatus();
}

void EventsPanel::SetIndex(std::unique_ptr<EventIndex> built, std::vector<int32_t> newCameras)
{
    // Any load under way is stopped before the given index replaces the shown one.
    loader.Stop();
    cameras = std::move(newCameras);
    index = std::move(built);
    ShowIndex();
}

void EventsPanel::OnIndexBuilt()
{
    // A failed index leaves the list empty; a stale notice changes nothing.
    if (loader.TakeProduct(building, index)) {
        ShowIndex();
    } else {
        ShowStatus();
    }
}

void EventsPanel::ShowIndex()
{
    {
        // With its signals blocked, clearing and refilling the combo does not fire
        // currentIndexChanged against the old model; ApplyFilter runs once below.
        const QSignalBlocker blocker(filterCamera);
        filterCamera->clear();
        filterCamera->addItem(QStringLiteral("All cameras"));
        for (const int32_t channel : cameras) {
            // Items follow the order of `cameras`, so item i + 1 is view number i, the number
            // SetFilter expects.
            filterCamera->addItem(EventListModel::CameraText(channel, true));
        }
    }
    highlighted = -1;
    model->SetIndex(index.get(), cameras);
    ApplyFilter();
    emit indexReady();
}

void EventsPanel::ApplyFilter()
{
    // Position 0 ("All cameras") gives -1; position 3 gives view number 2.
    model->SetFilter(filterText->text().toStdString(), filterCamera->currentIndex() - 1);
    // Rows may have moved, so the old highlight is dropped and the next playhead update selects
    // again.
    highlighted = -1;
    ShowStatus();
}

void EventsPanel::ShowStatus()
{
    if (loader.Building()) {
        // The fraction is truncated: 0.437 shows as 43 %.
        status->setText(QStringLiteral("Reading the events… %1 %").arg(static_cast<int>(loader.Fraction() * 100.0)));
        return;
    }
    if (index == nullptr) {
        status->setText(QString());
        return;
    }
    // The first number counts the rows the filter lets through, the second every event of the
    // index: "120 of 5000 events".
    QString text = QStringLiteral("%1 of %2 events").arg(model->rowCount()).arg(index->events.size());
    if (index->damaged > 0) {
        text += QStringLiteral(", %1 damaged event records skipped").arg(index->damaged);
    }
    status->setText(text);
}

void EventsPanel::SetPlayhead(int64_t time, bool playing)
{
    // While paused, or with no index, the selection is left to the user.
    if (index == nullptr || !playing) {
        return;
    }
    const int32_t event = EventAt(*index, time, -1);
    // The selection moves only when the event under the playhead changes, so the user can scroll
    // while one event lasts.
    if (event == highlighted) {
        return;
    }
    highlighted = event;
    const int row = model->RowOfEvent(event);
    // A negative row, for an event the filter hides, clears the selection rather than leaving an
    // older row selected.
    if (row < 0) {
        list->clearSelection();
        return;
    }
    list->selectRow(row);
    list->scrollTo(model->index(row, 0));
}

bool EventsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return and the keypad's Enter both activate; the key is consumed even with no current
        // row, so the view never handles it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int32_t chosen = model->EventOfRow(list->currentIndex().row());
            if (chosen >= 0) {
                emit eventActivated(chosen);
            }
            return true;
        }
    }
    // Every other event, and events of other watched objects, go to the base class.
    return QWidget::eventFilter(watched, event);
}
