/*
 * Shows a case's bookmarks as rows of a sortable tree and hides the rows that the text, tag and
 * camera filters reject. `SetBookmarks` rebuilds both the filter choices and the rows while
 * keeping the current choices and selection. `ApplyFilters` only hides or shows rows; it rebuilds
 * nothing. The rows store each bookmark's id, and the buttons, keys and double-clicks emit signals
 * carrying that id. `SelectedId` returns 0 when no visible row is current.
 */
#include "ui/bookmarks/BookmarksPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "recording/CameraName.h"
#include "recording/CaptionText.h"

namespace {

// The column order must match the header labels given in the constructor; `kColumns` is their
// count.
enum Column { kStart, kEnd, kCameras, kTitle, kTags, kNote, kColumns };
// Each row's bookmark id lives on the Start column under this role.
constexpr int kIdRole = Qt::UserRole;
constexpr int kTimeRole = Qt::UserRole + 1;   // sorts the time columns by time, not by text

QString CamerasText(const CaseBookmark& bookmark)
{
    // An empty channel list means every camera, hence "All".
    if (bookmark.channels.empty()) {
        return QStringLiteral("All");
    }
    QStringList names;
    for (const int32_t channel : bookmark.channels) {
        // Channels are shown numbered from one, so channel 0 shows as "1".
        names << QString::number(channel + 1);
    }
    return names.join(QStringLiteral(", "));
}

// The same joined text is searched by the text filter.
QString TagsText(const CaseBookmark& bookmark)
{
    QStringList tags;
    for (const std::string& tag : bookmark.tags) {
        tags << QString::fromStdString(tag);
    }
    return tags.join(QStringLiteral(", "));
}

// Sorts the time columns by the time each row holds.
class BookmarkItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // When the item is in no tree, it sorts by column 0.
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
        // Time columns compare the stored numbers; all other columns use Qt's text comparison.
        if (column == kStart || column == kEnd) {
            return data(column, kTimeRole).toLongLong() < other.data(column, kTimeRole).toLongLong();
        }
        return QTreeWidgetItem::operator<(other);
    }
};

}  // namespace

BookmarksPanel::BookmarksPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bookmarks"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("<b>Bookmarks</b>"), this));
    top->addStretch();
    close = new QPushButton(QStringLiteral("Close"), this);
    top->addWidget(close);
    layout->addLayout(top);
    auto* filters = new QHBoxLayout;
    filter = new QLineEdit(this);
    filter->setPlaceholderText(QStringLiteral("Filter"));
    filter->setClearButtonEnabled(true);
    tagFilter = new QComboBox(this);
    cameraFilter = new QComboBox(this);
    filters->addWidget(filter, 1);
    filters->addWidget(tagFilter);
    filters->addWidget(cameraFilter);
    layout->addLayout(filters);
    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setColumnCount(kColumns);
    list->setHeaderLabels({QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Cameras"),
                           QStringLiteral("Title"), QStringLiteral("Tags"), QStringLiteral("Note")});
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The list starts sorted by start time, earliest first.
    list->setSortingEnabled(true);
    list->sortByColumn(kStart, Qt::AscendingOrder);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    edit = new QPushButton(QStringLiteral("Edit…"), this);
    remove = new QPushButton(QStringLiteral("Delete"), this);
    buttons->addStretch();
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    // Any change to a filter re-hides rows without rebuilding them.
    connect(filter, &QLineEdit::textChanged, this, [this] { ApplyFilters(); });
    connect(tagFilter, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    connect(cameraFilter, &QComboBox::currentIndexChanged, this, [this] { ApplyFilters(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { emit activated(item->data(kStart, kIdRole).toLongLong()); });
    // Edit and Delete do nothing when no visible row is current.
    connect(edit, &QPushButton::clicked, this, [this] {
        if (SelectedId() != 0) {
            emit editAsked(SelectedId());
        }
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (SelectedId() != 0) {
            emit removeAsked(SelectedId());
        }
    });
    connect(close, &QPushButton::clicked, this, [this] { emit closeClicked(); });
}

// The selected id and the current filter choices are read before the rebuild, so both survive it.
void BookmarksPanel::SetBookmarks(const std::vector<CaseBookmark>& all, const std::vector<int32_t>& cameras)
{
    const int64_t selected = SelectedId();
    bookmarks = all;
    const QString tag = tagFilter->currentData().toString();
    // The "All" items carry no data, so no camera chosen reads as -1 and no tag chosen reads as an
    // empty string.
    const int camera = cameraFilter->currentData().isValid() ? cameraFilter->currentData().toInt() : -1;
    {
        // Signals are blocked so that clearing and refilling the combos does not filter against
        // half-built choices.
        const QSignalBlocker tagBlocker(tagFilter);
        const QSignalBlocker cameraBlocker(cameraFilter);
        tagFilter->clear();
        tagFilter->addItem(QStringLiteral("All tags"));
        // The set gives each tag once, in sorted order.
        std::set<std::string> tags;
        for (const CaseBookmark& bookmark : bookmarks) {
            tags.insert(bookmark.tags.begin(), bookmark.tags.end());
        }
        for (const std::string& each : tags) {
            tagFilter->addItem(QString::fromStdString(each), QString::fromStdString(each));
        }
        // If the previous choice has gone, `findData` gives -1 and the clamp falls back to index
        // 0, the "All" item.
        tagFilter->setCurrentIndex(std::max(0, tagFilter->findData(tag)));
        cameraFilter->clear();
        cameraFilter->addItem(QStringLiteral("All cameras"));
        for (const int32_t channel : cameras) {
            cameraFilter->addItem(QString::fromStdString(CameraName(channel)), channel);
        }
        cameraFilter->setCurrentIndex(std::max(0, cameraFilter->findData(camera)));
    }
    const QSignalBlocker blocker(list);
    // Sorting is off while rows are added, so they don't move during filling; turning it back on
    // sorts once by the current column.
    list->setSortingEnabled(false);
    list->clear();
    for (const CaseBookmark& bookmark : bookmarks) {
        auto* item = new BookmarkItem(list);
        item->setData(kStart, kIdRole, static_cast<qlonglong>(bookmark.id));
        item->setText(kStart, QString::fromStdString(WallClockCaption(bookmark.first)));
        item->setData(kStart, kTimeRole, static_cast<qlonglong>(bookmark.first));
        // The End cell is blank for a single moment.
        item->setText(kEnd, bookmark.last >= 0 ? QString::fromStdString(WallClockCaption(bookmark.last)) : QString());
        // The End sort value uses `first` when `last` is negative, so single moments sort by their
        // start.
        item->setData(kEnd, kTimeRole, static_cast<qlonglong>(std::max(bookmark.last, bookmark.first)));
        item->setText(kCameras, CamerasText(bookmark));
        item->setText(kTitle, QString::fromStdString(bookmark.title));
        item->setText(kTags, TagsText(bookmark));
        // The cell shows only the note's first line; the tooltip shows the whole note.
        item->setText(kNote, QString::fromStdString(bookmark.note).section(QLatin1Char('\n'), 0, 0));
        item->setToolTip(kNote, QString::fromStdString(bookmark.note));
    }
    list->setSortingEnabled(true);
    ApplyFilters();
    // If the id is 0 or no longer present, nothing is selected.
    Select(selected);
}

// A row stays visible only if its bookmark is found by id and passes every filter that is set.
void BookmarksPanel::ApplyFilters()
{
    const QString text = filter->text().trimmed();
    const QString tag = tagFilter->currentData().toString();
    const bool anyCamera = !cameraFilter->currentData().isValid();
    const int camera = cameraFilter->currentData().toInt();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        const int64_t id = item->data(kStart, kIdRole).toLongLong();
        const auto found = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const CaseBookmark& b) { return b.id == id; });
        bool shown = found != bookmarks.end();
        if (shown && !text.isEmpty()) {
            // The text filter matches title, note or tags, ignoring case; "cAr" matches the title
            // "Car park".
            shown = QString::fromStdString(found->title).contains(text, Qt::CaseInsensitive) ||
                    QString::fromStdString(found->note).contains(text, Qt::CaseInsensitive) ||
                    TagsText(*found).contains(text, Qt::CaseInsensitive);
        }
        if (shown && !tag.isEmpty()) {
            // The tag filter needs an exact match with one of the tags.
            shown = std::find(found->tags.begin(), found->tags.end(), tag.toStdString()) != found->tags.end();
        }
        if (shown && !anyCamera) {
            // A bookmark for every camera passes any camera filter.
            shown = found->channels.empty() ||
                    std::find(found->channels.begin(), found->channels.end(), camera) != found->channels.end();
        }
        item->setHidden(!shown);
    }
}

// `topLevelItem` walks the rows in their sorted order, so the ids come out as they are displayed.
std::vector<int64_t> BookmarksPanel::ShownIds() const
{
    std::vector<int64_t> ids;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        if (!item->isHidden()) {
            ids.push_back(item->data(kStart, kIdRole).toLongLong());
        }
    }
    return ids;
}

int64_t BookmarksPanel::SelectedId() const
{
    const QTreeWidgetItem* item = list->currentItem();
    // A current row hidden by the filters counts as none, so actions never reach a row the user
    // can't see.
    return item != nullptr && !item->isHidden() ? item->data(kStart, kIdRole).toLongLong() : 0;
}

void BookmarksPanel::Select(int64_t id)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        // With no matching row, the current row stays as it was.
        if (item->data(kStart, kIdRole).toLongLong() == id) {
            list->setCurrentItem(item);
            list->scrollToItem(item);
            return;
        }
    }
}

void BookmarksPanel::keyPressEvent(QKeyEvent* event)
{
    // Enter or Return goes to the selected bookmark, and Delete asks to remove it. Other keys, or
    // these keys with nothing selected, go to the base handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && SelectedId() != 0) {
        emit activated(SelectedId());
        return;
    }
    if (event->key() == Qt::Key_Delete && SelectedId() != 0) {
        emit removeAsked(SelectedId());
        return;
    }
    QWidget::keyPressEvent(event);
}
