// Asks for a bookmark's title, note, tags (separated by commas) and cameras (every camera, or
// those ticked), its time shown as it stands. OK is offered once there is a title.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "case/CaseFile.h"

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

class BookmarkDialog : public QDialog {
    Q_OBJECT

public:
    // `cameras`: the channel numbers in the grid's order.
    BookmarkDialog(const CaseBookmark& bookmark, const std::vector<int32_t>& cameras, QWidget* parent = nullptr);

    // The bookmark as the fields now say (its id and times as given).
    CaseBookmark Bookmark() const;

    QLineEdit* title;
    QPlainTextEdit* note;
    QLineEdit* tags;
    QCheckBox* everyCamera;
    QListWidget* cameraList;
    QDialogButtonBox* buttons;

private:
    CaseBookmark given;
    std::vector<int32_t> cameras;
};
