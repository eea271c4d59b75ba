/*
 * Turns a screen's reported refresh rate into whole pictures a second and into one picture's
 * length in milliseconds. It falls back to kAssumedScreenRate whenever the screen or its rate is
 * unknown.
 */
#include "ui/shell/ScreenRate.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Above any screen made: a rate past it is a driver's mistake.
constexpr double kHighestScreenRate = 1000.0;

}  // namespace

uint32_t PicturesPerSecond(double refreshRate)
{
    // The negated test also catches NaN, which fails every comparison.
    if (!(refreshRate >= 0.5) || refreshRate > kHighestScreenRate) {
        return kAssumedScreenRate;
    }
    return static_cast<uint32_t>(std::lround(refreshRate));
}

uint32_t ScreenPicturesPerSecond(const QWidget* widget)
{
    const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
    return screen != nullptr ? PicturesPerSecond(screen->refreshRate()) : kAssumedScreenRate;
}

int32_t ScreenPictureMs(const QWidget* widget)
{
    // Integer division rounds down: 60 gives 16 ms, 144 gives 6 ms.
    return std::max<int32_t>(1, static_cast<int32_t>(1000 / ScreenPicturesPerSecond(widget)));
}
