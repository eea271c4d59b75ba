// Rectangles drawn on a camera view for a motion search: dragged over the picture (the zoomed
// picture too) and kept in the picture's own pixels, so that they mean the same place whatever
// the view's size or zoom. While a view draws them, a left drag makes a rectangle instead of
// selecting or panning.
#pragma once

#include <QPoint>
#include <QRect>
#include <functional>
#include <vector>

#include "motion/MotionQuery.h"
#include "ui/views/ViewZoom.h"

class QPainter;

// Where a picture of `pictureWidth` x `pictureHeight` is drawn: its place in the view and the
// part of it the zoom shows.
struct PicturePlaceInView {
    QRect imageRect;
    ViewZoom zoom;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

// The view's point as a pixel of the picture (clamped into it), and a picture's rectangle as the
// view shows it.
QPoint PicturePixelAt(const PicturePlaceInView& place, QPoint at);
QRect ViewRectOf(const PicturePlaceInView& place, const MotionRegion& region);

class MotionRegionDrawing {
public:
    // Told each time a rectangle is added or the rectangles are cleared.
    using Changed = std::function<void(const std::vector<MotionRegion>& regions)>;

    bool Active() const { return active; }
    void Begin(Changed changed);
    // Drawing ends; the rectangles stay shown until cleared.
    void End();
    void Clear();
    const std::vector<MotionRegion>& Regions() const { return regions; }
    // Whether there is anything to paint.
    bool Shows() const { return !regions.empty() || dragging; }

    // A left press, a move and a release over the view: true when the drawing took them.
    bool Press(const PicturePlaceInView& place, QPoint at);
    bool Move(const PicturePlaceInView& place, QPoint at);
    bool Release(const PicturePlaceInView& place, QPoint at);

    void Paint(QPainter& painter, const PicturePlaceInView& place) const;

private:
    bool active = false;
    bool dragging = false;
    QPoint from;   // picture pixels
    QPoint to;
    std::vector<MotionRegion> regions;
    Changed changed;
};
