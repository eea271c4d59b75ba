// The bookmarks panel: the case's bookmarks (start, end, cameras, title, tags, note), sortable by
// any column and filtered by text, tag and camera; Enter or a double-click asks to go to one, Edit
// and Delete (or the Delete key) to change or remove the one selected. It only shows: the
// window's case controller does the rest.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "case/CaseFile.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class BookmarksPanel : public QWidget {
    Q_OBJECT

public:
    explicit BookmarksPanel(QWidget* parent = nullptr);

    // The bookmarks, and the cameras' channel numbers in the grid's order (for their names).
    void SetBookmarks(const std::vector<CaseBookmark>& bookmarks, const std::vector<int32_t>& cameras);
    // The ids of the rows the filters let through, in the order shown.
    std::vector<int64_t> ShownIds() const;
    int64_t SelectedId() const;   // 0: none
    void Select(int64_t id);

    QLineEdit* filter;
    QComboBox* tagFilter;
    QComboBox* cameraFilter;
    QTreeWidget* list;
    QPushButton* edit;
    QPushButton* remove;
    QPushButton* close;

signals:
    void activated(qint64 id);
    void editAsked(qint64 id);
    void removeAsked(qint64 id);
    void closeClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyFilters();

    std::vector<CaseBookmark> bookmarks;
};
