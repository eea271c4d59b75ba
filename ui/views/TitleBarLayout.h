// Where a camera view's title bar puts its camera's name (left) and its caption time (right) in
// the bar's width, measured with the font the bar is drawn in. The time is whole and within the
// view, a margin from each edge, so it never runs into the neighbouring view's bar; the name gives
// way to it: first whole, then shortened (its first word, never its number), then left out.
#pragma once

#include <QRect>
#include <QString>

#include "ui/views/CaptionFit.h"

// Between the bar's edges and its texts, and between the name and the time.
constexpr int kTitleBarMargin = 4;
constexpr int kTitleBarGap = 8;

struct TitleBarLayout {
    QString label;    // what is drawn at the left: the name (and note), shortened, or empty
    QRect labelRect;
    CaptionFit time;
    QRect timeRect;   // empty when there is no caption
};

// `note` follows the name where there is room for both (the zoom factor); it goes before the
// name does. The bar is `width` x `height`, drawn in `font`.
TitleBarLayout LayOutTitleBar(int width, int height, const QFont& font, const QString& name, const QString& note,
                              const QString& caption);
