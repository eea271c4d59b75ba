// How a date and time caption is set in a box too small for it: a smaller font, or its date and
// its time on two lines, never characters left out while a legible size still holds it all. The
// title bars of the views and the band of a snapshot set their captions by this one rule.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

// One line is set no smaller than this, where its digits still read cleanly; below it the date
// over the time at a larger size reads better.
constexpr int kSmallestOneLinePixels = 8;
// The smallest size of all: what does not fit at it is cut.
constexpr int kSmallestCaptionPixels = 7;

struct CaptionFit {
    QFont font;
    QString text;   // the caption, or its date and its time joined by a line break
    QSize size;     // the extent `text` takes in `font`
    bool fits = true;   // false: even the smallest size overflows `room`; the text is then clipped
};

// How `caption` fits `room`: on one line at the largest pixel size from `base`'s own down to
// kSmallestOneLinePixels; else split at its last blank (date over time) at the largest size down
// to kSmallestCaptionPixels. When nothing fits, the smallest size, on two lines if they are not
// too tall.
CaptionFit FitCaption(const QString& caption, const QFont& base, const QSize& room);
