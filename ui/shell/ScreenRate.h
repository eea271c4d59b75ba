// How many pictures a second a screen shows: a view converts and repaints no more often than that.
#pragma once

#include <cstdint>

class QWidget;

// Taken when a screen does not tell its refresh rate.
constexpr uint32_t kAssumedScreenRate = 60;

// A refresh rate in whole pictures a second: rounded, kAssumedScreenRate when it is unknown (0
// or less, or absurdly high).
uint32_t PicturesPerSecond(double refreshRate);
// The rate of the screen `widget` is on; kAssumedScreenRate when it is on none. User-interface
// thread.
uint32_t ScreenPicturesPerSecond(const QWidget* widget);
// The wall time one picture of that rate stands, whole milliseconds, at least 1.
int32_t ScreenPictureMs(const QWidget* widget);
