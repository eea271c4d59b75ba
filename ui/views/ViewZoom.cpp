/*
 * Holds a zoom as a factor with top-left fractions and turns it into picture pixels.
 * ZoomViewAround and PanView both end in Clamp or a reset, so afterwards the visible span of
 * 1/factor lies inside the picture.
 */
#include "ui/views/ViewZoom.h"

#include <algorithm>
#include <cmath>

namespace {

// The visible rectangle stays inside the picture.
void Clamp(ViewZoom& zoom)
{
    zoom.factor = std::clamp(zoom.factor, 1.0, kZoomMax);
    // Factor 4 gives a span of 0.25, so left and top can be at most 0.75.
    const double span = 1.0 / zoom.factor;
    zoom.left = std::clamp(zoom.left, 0.0, 1.0 - span);
    zoom.top = std::clamp(zoom.top, 0.0, 1.0 - span);
}

}  // namespace

ZoomRegion VisibleRegion(const ViewZoom& zoom, int32_t pictureWidth, int32_t pictureHeight)
{
    const double span = 1.0 / zoom.factor;
    return ZoomRegion{zoom.left * pictureWidth, zoom.top * pictureHeight, span * pictureWidth, span * pictureHeight};
}

void VisiblePixels(const ViewZoom& zoom, int32_t pictureWidth, int32_t pictureHeight, int32_t* x, int32_t* y,
                   int32_t* width, int32_t* height)
{
    const ZoomRegion region = VisibleRegion(zoom, pictureWidth, pictureHeight);
    *width = std::clamp(static_cast<int32_t>(std::lround(region.width)), std::min(1, pictureWidth), pictureWidth);
    *height = std::clamp(static_cast<int32_t>(std::lround(region.height)), std::min(1, pictureHeight), pictureHeight);
    *x = std::clamp(static_cast<int32_t>(std::lround(region.x)), 0, pictureWidth - *width);
    *y = std::clamp(static_cast<int32_t>(std::lround(region.y)), 0, pictureHeight - *height);
}

bool IsZoomed(const ViewZoom& zoom)
{
    return zoom.factor > 1.0;
}

void ZoomViewAround(ViewZoom& zoom, double atX, double atY, double step)
{
    // This is the picture fraction under the pointer before the factor changes; solving for the
    // new left keeps it there. At factor 1 with atX 0.5 and step 2, pinned is 0.5 and left becomes
    // 0.5 - 0.25 = 0.25.
    const double pinnedX = zoom.left + atX / zoom.factor;
    const double pinnedY = zoom.top + atY / zoom.factor;
    zoom.factor = std::clamp(zoom.factor * step, 1.0, kZoomMax);
    // Steps that land within a hair of 1 are 1: the view is back to the whole picture.
    if (zoom.factor < 1.0 + 1e-9) {
        // The reset also zeroes left and top, dropping any drift left by repeated steps.
        zoom = ViewZoom{};
        return;
    }
    zoom.left = pinnedX - atX / zoom.factor;
    zoom.top = pinnedY - atY / zoom.factor;
    Clamp(zoom);
}

void PanView(ViewZoom& zoom, double byX, double byY)
{
    zoom.left += byX / zoom.factor;
    zoom.top += byY / zoom.factor;
    Clamp(zoom);
}
