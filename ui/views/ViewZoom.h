// A camera view's digital zoom: how much of the picture it shows and where, kept as fractions of
// the picture so that the same part stays in view when the picture's size changes. It works on
// the picture's own pixels: the visible rectangle is taken from the full-resolution frame.
#pragma once

#include <cstdint>

constexpr double kZoomStep = 1.25;   // one wheel notch
constexpr double kZoomMax = 8.0;

struct ViewZoom {
    double factor = 1.0;   // 1 (the whole picture) to kZoomMax
    double left = 0.0;     // the visible rectangle's left and top edges, fractions of the picture
    double top = 0.0;      // (top row first, whatever order the frame stores its rows in)
};

// The visible rectangle in a picture's own pixels.
struct ZoomRegion {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The rectangle of a `pictureWidth` x `pictureHeight` picture that the view shows.
ZoomRegion VisibleRegion(const ViewZoom& zoom, int32_t pictureWidth, int32_t pictureHeight);
// The same rectangle in whole pixels, as a saved region takes it: at least one pixel, inside
// the picture.
void VisiblePixels(const ViewZoom& zoom, int32_t pictureWidth, int32_t pictureHeight, int32_t* x, int32_t* y,
                   int32_t* width, int32_t* height);

bool IsZoomed(const ViewZoom& zoom);
// Multiplies the factor by `step` (kept within 1 to kZoomMax), keeping the point of the picture at
// (`atX`, `atY`), fractions of the view's picture area, under the same place.
void ZoomViewAround(ViewZoom& zoom, double atX, double atY, double step);
// Moves the visible rectangle by fractions of the view's picture area (a drag to the right shows
// more of the left: pass the pointer's movement negated), kept inside the picture.
void PanView(ViewZoom& zoom, double byX, double byY);
