/*
 * Lays out storyboard tiles in a grid of fixed columns, with an optional column of row names on
 * the left, and turns clicks, double clicks, wheel turns and Backspace into signals. SetGrid sets
 * the shape and blanks every tile; SetTile fills one and may change the picture height that all
 * tiles share. Geometry is worked out again from the current font and pictureHeight on every call,
 * so TileRect, TileAt and painting agree. Each tile paints its picture or a placeholder, an
 * optional motion bar and event corner, and a caption below.
 */
#include "ui/storyboard/StoryboardBoard.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int kGap = 4;
const QColor kBackground(32, 32, 32);
const QColor kPlaceholder(72, 72, 72);
const QColor kMotionMark(255, 160, 0);
const QColor kEventMark(220, 40, 40);
const QColor kText(230, 230, 230);

}  // namespace

StoryboardBoard::StoryboardBoard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storyboardBoard"));
    setFocusPolicy(Qt::ClickFocus);
    // At least one tile wide with its gaps, and a tile-width tall.
    setMinimumSize(kStoryboardTileWidth + 2 * kGap, kStoryboardTileWidth);
}

void StoryboardBoard::SetGrid(int32_t rows, int32_t newColumns, std::vector<QString> rowNames)
{
    // At least one column; negative rows leave no tiles. 3 rows by 4 columns gives 12 blank tiles,
    // indexed row by row.
    columns = std::max(newColumns, 1);
    tiles.assign(static_cast<size_t>(std::max(rows, 0) * columns), StoryboardTile{});
    names = std::move(rowNames);
    update();
}

void StoryboardBoard::SetTile(int32_t index, StoryboardTile tile)
{
    if (index < 0 || index >= TileCount()) {
        return;
    }
    if (!tile.picture.isNull() && tile.picture.width() > 0) {
        // Scaled to the fixed tile width and floored, never below 1: a 640×480 picture gives three
        // quarters of the tile width.
        const int32_t height = std::max(1, tile.picture.height() * kStoryboardTileWidth / tile.picture.width());
        if (height != pictureHeight) {
            // Pictures of other proportions than supposed: as many rows as now fit.
            pictureHeight = height;
            // Every tile's rect moves with the height, so the whole board is repainted.
            update();
            emit resized();
        }
    }
    tiles[static_cast<size_t>(index)] = std::move(tile);
    // Only this tile's rect is repainted.
    update(TileRect(index));
}

int32_t StoryboardBoard::NameWidth() const
{
    // Sized to the text "Camera 64" plus a gap; 0 when there are no row names.
    return names.empty() ? 0 : fontMetrics().horizontalAdvance(QStringLiteral("Camera 64")) + kGap;
}

int32_t StoryboardBoard::TileHeight() const
{
    // Picture, one caption line and 2 pixels.
    return pictureHeight + fontMetrics().height() + 2;
}

int32_t StoryboardBoard::ColumnsThatFit() const
{
    // At least 1, even when the widget is narrower than a single tile.
    return std::max(1, (width() - NameWidth() - kGap) / (kStoryboardTileWidth + kGap));
}

int32_t StoryboardBoard::RowsThatFit() const
{
    return std::max(1, (height() - kGap) / (TileHeight() + kGap));
}

QRect StoryboardBoard::TileRect(int32_t index) const
{
    // Tiles run left to right, then down: with 4 columns, index 6 sits in row 1, column 2.
    const int32_t row = index / columns;
    const int32_t column = index % columns;
    return QRect(NameWidth() + kGap + column * (kStoryboardTileWidth + kGap), kGap + row * (TileHeight() + kGap),
                 kStoryboardTileWidth, TileHeight());
}

int32_t StoryboardBoard::TileAt(const QPoint& point) const
{
    for (int32_t i = 0; i < TileCount(); ++i) {
        if (TileRect(i).contains(point)) {
            return i;
        }
    }
    // -1 for a point in a gap, in the name column or past the last tile.
    return -1;
}

void StoryboardBoard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setPen(kText);
    const int32_t textHeight = fontMetrics().height();
    // Each name is centred on its row's picture height, not on the caption.
    for (size_t row = 0; row < names.size() && !tiles.empty(); ++row) {
        const QRect first = TileRect(static_cast<int32_t>(row) * columns);
        painter.drawText(QRect(kGap, first.top(), NameWidth() - kGap, pictureHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         names[row]);
    }
    for (int32_t i = 0; i < TileCount(); ++i) {
        const StoryboardTile& tile = tiles[static_cast<size_t>(i)];
        const QRect place = TileRect(i);
        const QRect pictureRect(place.topLeft(), QSize(kStoryboardTileWidth, pictureHeight));
        if (tile.picture.isNull()) {
            painter.fillRect(pictureRect, kPlaceholder);
        } else {
            painter.drawImage(pictureRect, tile.picture);
        }
        // The span's motion along the picture's foot, its events as a corner.
        if (tile.motion) {
            // A 4-pixel bar along the picture's bottom edge.
            painter.fillRect(QRect(pictureRect.left(), pictureRect.bottom() - 3, pictureRect.width(), 4), kMotionMark);
        }
        if (tile.event) {
            // A 10-pixel square at the top right corner.
            painter.fillRect(QRect(pictureRect.right() - 9, pictureRect.top(), 10, 10), kEventMark);
        }
        painter.setPen(kText);
        painter.drawText(QRect(place.left(), pictureRect.bottom() + 1, place.width(), textHeight + 1),
                         Qt::AlignHCenter | Qt::AlignTop, tile.text);
    }
}

void StoryboardBoard::mousePressEvent(QMouseEvent* event)
{
    const int32_t tile = TileAt(event->position().toPoint());
    // A press on a gap or with another button emits nothing but is still accepted, so it does not
    // reach the parent.
    if (event->button() == Qt::LeftButton && tile >= 0) {
        emit tileClicked(tile);
    }
    event->accept();
}

void StoryboardBoard::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int32_t tile = TileAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && tile >= 0) {
        emit narrowAsked(tile);
    }
    event->accept();
}

void StoryboardBoard::wheelEvent(QWheelEvent* event)
{
    const int32_t tile = TileAt(event->position().toPoint());
    // Wheel up narrows on the tile under the cursor; wheel down widens from anywhere, a gap
    // included.
    if (event->angleDelta().y() > 0 && tile >= 0) {
        emit narrowAsked(tile);
    } else if (event->angleDelta().y() < 0) {
        emit widenAsked();
    }
    event->accept();
}

void StoryboardBoard::keyPressEvent(QKeyEvent* event)
{
    // Backspace widens, like wheel down; other keys go to QWidget.
    if (event->key() == Qt::Key_Backspace) {
        emit widenAsked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StoryboardBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Emitted after the base handling, so the owner can count the columns and rows that fit at the
    // new size.
    emit resized();
}
