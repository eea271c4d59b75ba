// The storyboard's pictures: a grid of tiles, each a small picture with its time under it and
// marks for the motion and events of the span it stands for; a grey placeholder until its picture
// comes, or where there is none. A click asks for a tile, a double-click or the wheel forwards
// narrows on it, the wheel back or Backspace widens again. It only shows: the window's controller
// decides what the tiles hold.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

// A tile's picture width; its height keeps the pictures' proportions.
constexpr int32_t kStoryboardTileWidth = 120;

struct StoryboardTile {
    QImage picture;        // null: not come yet, or none (a placeholder)
    QString text;          // its time
    bool pending = true;   // its picture has not come yet
    bool motion = false;   // something moved in its span
    bool event = false;    // an event began in its span
};

class StoryboardBoard : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardBoard(QWidget* parent = nullptr);

    // `rows` x `columns` tiles, all pending; each row named (a camera) when `rowNames` has names.
    void SetGrid(int32_t rows, int32_t columns, std::vector<QString> rowNames);
    void SetTile(int32_t index, StoryboardTile tile);
    int32_t TileCount() const { return static_cast<int32_t>(tiles.size()); }
    const StoryboardTile& Tile(int32_t index) const { return tiles[static_cast<size_t>(index)]; }
    int32_t Columns() const { return columns; }
    // The tile under a point, -1 for none; a tile's place.
    int32_t TileAt(const QPoint& point) const;
    QRect TileRect(int32_t index) const;
    // How many columns and rows of tiles fit the board's size (at least one each).
    int32_t ColumnsThatFit() const;
    int32_t RowsThatFit() const;
    // A tile's height: its picture's (4:3 until pictures say otherwise) and its text line.
    int32_t TileHeight() const;

signals:
    void tileClicked(int index);
    void narrowAsked(int index);
    void widenAsked();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int32_t NameWidth() const;

    std::vector<StoryboardTile> tiles;
    std::vector<QString> names;
    int32_t columns = 1;
    int32_t pictureHeight = kStoryboardTileWidth * 3 / 4;
};
