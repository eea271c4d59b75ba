/*
 * Maps view points to picture pixels and back through the zoom's visible region. It also collects
 * rectangles from a press, moves and a release made between Begin and End. Release keeps a large
 * enough rectangle and calls the Changed callback, as Clear does. Paint draws the kept rectangles
 * and the one being dragged, clipped to the picture.
 */
#include "ui/views/MotionRegionDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// A rectangle smaller than this (picture pixels) is a slip of the hand, not a region.
constexpr int32_t kLeastSide = 4;

MotionRegion RegionBetween(QPoint a, QPoint b)
{
    const int32_t left = std::min(a.x(), b.x());
    const int32_t top = std::min(a.y(), b.y());
    // Normalised whatever the drag direction: (10,20) to (4,5) gives x 4, y 5, width 6, height 15.
    return MotionRegion{left, top, std::abs(a.x() - b.x()), std::abs(a.y() - b.y())};
}

}  // namespace

QPoint PicturePixelAt(const PicturePlaceInView& place, QPoint at)
{
    if (place.imageRect.width() <= 0 || place.imageRect.height() <= 0 || place.pictureWidth <= 0 ||
        place.pictureHeight <= 0) {
        // A picture or view area without size maps every point to the origin rather than dividing
        // by zero.
        return QPoint(0, 0);
    }
    const ZoomRegion shown = VisibleRegion(place.zoom, place.pictureWidth, place.pictureHeight);
    // Take a 1920-wide picture at factor 2 with left 0.25, which shows x from 480 with width 960.
    // In a view rect 480 wide at x 0, view x 240 maps to 480 + 240*960/480 = 960.
    const double x = shown.x + (at.x() - place.imageRect.x()) * shown.width / place.imageRect.width();
    const double y = shown.y + (at.y() - place.imageRect.y()) * shown.height / place.imageRect.height();
    // The clamp is inclusive of the width and height, so a release outside the picture ends the
    // rectangle at its edge.
    return QPoint(static_cast<int>(std::clamp(std::lround(x), 0L, static_cast<long>(place.pictureWidth))),
                  static_cast<int>(std::clamp(std::lround(y), 0L, static_cast<long>(place.pictureHeight))));
}

QRect ViewRectOf(const PicturePlaceInView& place, const MotionRegion& region)
{
    if (place.pictureWidth <= 0 || place.pictureHeight <= 0) {
        return QRect();
    }
    const ZoomRegion shown = VisibleRegion(place.zoom, place.pictureWidth, place.pictureHeight);
    // The max with 1.0 keeps the scale finite should the visible region be under a pixel wide.
    const double scaleX = place.imageRect.width() / std::max(shown.width, 1.0);
    const double scaleY = place.imageRect.height() / std::max(shown.height, 1.0);
    const double left = place.imageRect.x() + (region.x - shown.x) * scaleX;
    const double top = place.imageRect.y() + (region.y - shown.y) * scaleY;
    return QRect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                 static_cast<int>(std::lround(region.width * scaleX)), static_cast<int>(std::lround(region.height * scaleY)));
}

void MotionRegionDrawing::Begin(Changed told)
{
    active = true;
    dragging = false;
    changed = std::move(told);
}

void MotionRegionDrawing::End()
{
    active = false;
    dragging = false;
}

void MotionRegionDrawing::Clear()
{
    regions.clear();
    dragging = false;
    if (changed) {
        changed(regions);
    }
}

bool MotionRegionDrawing::Press(const PicturePlaceInView& place, QPoint at)
{
    if (!active || !place.imageRect.contains(at)) {
        return false;
    }
    dragging = true;
    from = PicturePixelAt(place, at);
    to = from;
    return true;
}

bool MotionRegionDrawing::Move(const PicturePlaceInView& place, QPoint at)
{
    if (!active || !dragging) {
        return false;
    }
    to = PicturePixelAt(place, at);
    return true;
}

bool MotionRegionDrawing::Release(const PicturePlaceInView& place, QPoint at)
{
    if (!active || !dragging) {
        return false;
    }
    dragging = false;
    to = PicturePixelAt(place, at);
    const MotionRegion region = RegionBetween(from, to);
    // A drag under kLeastSide on either side is dropped without notice, yet true is still returned
    // as the drag was taken.
    if (region.width >= kLeastSide && region.height >= kLeastSide) {
        regions.push_back(region);
        if (changed) {
            changed(regions);
        }
    }
    return true;
}

void MotionRegionDrawing::Paint(QPainter& painter, const PicturePlaceInView& place) const
{
    if (!Shows()) {
        return;
    }
    painter.save();
    painter.setClipRect(place.imageRect);
    painter.setPen(QPen(QColor(255, 200, 0), 2));
    painter.setBrush(QColor(255, 200, 0, 48));
    for (const MotionRegion& region : regions) {
        painter.drawRect(ViewRectOf(place, region));
    }
    if (dragging) {
        painter.setPen(QPen(QColor(255, 200, 0), 1, Qt::DashLine));
        painter.drawRect(ViewRectOf(place, RegionBetween(from, to)));
    }
    painter.restore();
}
