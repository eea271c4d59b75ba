/*
 * Shows a small frameless tooltip-style window holding one picture, or a grey placeholder, with a
 * caption line under it. ShowAt stores the picture and text, then sizes and places the window
 * around a global pointer position and shows it; paintEvent draws from those stored members.
 */
#include "ui/timeline/HoverPicture.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace {

constexpr int kBorder = 2;
constexpr int kAbovePointer = 12;   // clear of the pointer and the tooltip under it
const QColor kPlaceholder(72, 72, 72);

}  // namespace

HoverPicture::HoverPicture(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("timelineHoverPicture"));
    // Mouse events pass through to whatever lies under it, and showing it takes neither activation
    // nor focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

void HoverPicture::ShowAt(const QPoint& global, const QImage& shown, const QString& caption, int placeholderWidth)
{
    picture = shown;
    text = caption;
    // A null picture gets a 4:3 placeholder: a width of 120 gives 120 x 90.
    const QSize pictureSize = picture.isNull() ? QSize(placeholderWidth, placeholderWidth * 3 / 4) : picture.size();
    const int textHeight = fontMetrics().height();
    const QSize size(pictureSize.width() + 2 * kBorder, pictureSize.height() + textHeight + 2 * kBorder);
    // Centred on the pointer, with its bottom kAbovePointer above it: a 124 x 108 window at
    // pointer (500, 300) has its corner at (438, 180).
    QPoint at(global.x() - size.width() / 2, global.y() - kAbovePointer - size.height());
    if (const QScreen* screen = QGuiApplication::screenAt(global)) {
        const QRect room = screen->availableGeometry();
        // The std::max keeps the upper bound at or above the lower one when the window is wider
        // than the screen area; the window then sits at the area's left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
        if (at.y() < room.top()) {
            // Where it would rise above the screen area, it goes under the pointer instead.
            at.setY(global.y() + 2 * kAbovePointer);
        }
    }
    setGeometry(QRect(at, size));
    show();
    raise();
    update();
}

void HoverPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    const int textHeight = fontMetrics().height();
    const QRect pictureRect(kBorder, kBorder, width() - 2 * kBorder, height() - 2 * kBorder - textHeight);
    if (picture.isNull()) {
        painter.fillRect(pictureRect, kPlaceholder);
    } else {
        // Drawn at its own size, not scaled into the rectangle.
        painter.drawImage(pictureRect.topLeft(), picture);
    }
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(QRect(0, pictureRect.bottom() + 1, width(), textHeight), Qt::AlignCenter, text);
}
