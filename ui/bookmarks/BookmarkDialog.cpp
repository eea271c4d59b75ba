/*
 * Builds a form for editing one bookmark from a given `CaseBookmark`. `Bookmark` reads the fields
 * back on top of a copy of that bookmark, so its id and times carry over unchanged. The cameras
 * appear in the order of `cameras`, and each row maps back to a channel by its position.
 */
#include "ui/bookmarks/BookmarkDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "recording/CameraName.h"
#include "recording/CaptionText.h"

BookmarkDialog::BookmarkDialog(const CaseBookmark& bookmark, const std::vector<int32_t>& cameraChannels, QWidget* parent)
    : QDialog(parent), given(bookmark), cameras(cameraChannels)
{
    // An id of 0 marks a bookmark not yet saved.
    setWindowTitle(bookmark.id == 0 ? QStringLiteral("New bookmark") : QStringLiteral("Bookmark"));
    auto* form = new QFormLayout(this);
    QString when = QString::fromStdString(WallClockCaption(bookmark.first));
    // A negative `last` marks a single moment; otherwise the time shows as "first – last".
    if (bookmark.last >= 0) {
        when += QStringLiteral(" – ") + QString::fromStdString(WallClockCaption(bookmark.last));
    }
    form->addRow(QStringLiteral("Time:"), new QLabel(when, this));
    title = new QLineEdit(QString::fromStdString(bookmark.title), this);
    form->addRow(QStringLiteral("Title:"), title);
    note = new QPlainTextEdit(QString::fromStdString(bookmark.note), this);
    form->addRow(QStringLiteral("Note:"), note);
    QStringList tagList;
    for (const std::string& tag : bookmark.tags) {
        tagList << QString::fromStdString(tag);
    }
    tags = new QLineEdit(tagList.join(QStringLiteral(", ")), this);
    tags->setPlaceholderText(QStringLiteral("separated by commas"));
    form->addRow(QStringLiteral("Tags:"), tags);
    everyCamera = new QCheckBox(QStringLiteral("Every camera"), this);
    // An empty channel list stands for every camera, so the box starts checked and the list starts
    // disabled, with nothing ticked.
    everyCamera->setChecked(bookmark.channels.empty());
    cameraList = new QListWidget(this);
    for (const int32_t channel : cameras) {
        auto* item = new QListWidgetItem(QString::fromStdString(CameraName(channel)), cameraList);
        const bool ticked = std::find(bookmark.channels.begin(), bookmark.channels.end(), channel) != bookmark.channels.end();
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    cameraList->setEnabled(!everyCamera->isChecked());
    form->addRow(QStringLiteral("Cameras:"), everyCamera);
    form->addRow(QString(), cameraList);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    // OK is enabled only when the trimmed title is non-empty; a title of "  " keeps it disabled.
    // The check runs again on each edit.
    const auto allow = [this] { buttons->button(QDialogButtonBox::Ok)->setEnabled(!title->text().trimmed().isEmpty()); };
    allow();
    connect(title, &QLineEdit::textChanged, this, allow);
    connect(everyCamera, &QCheckBox::toggled, cameraList, [this](bool every) { cameraList->setEnabled(!every); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CaseBookmark BookmarkDialog::Bookmark() const
{
    // Starting from the given bookmark keeps the fields this form does not show.
    CaseBookmark bookmark = given;
    bookmark.title = title->text().trimmed().toStdString();
    bookmark.note = note->toPlainText().toStdString();
    bookmark.tags.clear();
    // Splitting "a,, ,b" yields "a", "" (dropped by SkipEmptyParts), " " (dropped by the trimmed
    // check) and "b", so the tags become {"a", "b"}.
    for (const QString& tag : tags->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!tag.trimmed().isEmpty()) {
            bookmark.tags.push_back(tag.trimmed().toStdString());
        }
    }
    bookmark.channels.clear();
    // With "Every camera" checked the list is left empty. With the box unchecked and nothing
    // ticked, it is empty too.
    if (!everyCamera->isChecked()) {
        // Row i maps to `cameras[i]` because the list was filled in that order. The loop is
        // bounded by both counts.
        for (int row = 0; row < cameraList->count() && row < static_cast<int>(cameras.size()); ++row) {
            if (cameraList->item(row)->checkState() == Qt::Checked) {
                bookmark.channels.push_back(cameras[static_cast<size_t>(row)]);
            }
        }
    }
    return bookmark;
}
