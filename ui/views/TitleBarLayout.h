// Where a camera view's title bar puts its camera's name (left), the mark of a view showing key
// frames only (after the name) and its caption time (right) in the bar's width, measured with the
// font the bar is drawn in. The time is whole and within the view, a margin from each edge, so it
// never runs into the neighbouring view's bar; the rest gives way to it in turn: the note, the
// mark's long form, the name shortened (its first word, never its number), the name. The short
// mark stays while the time, set smaller beside it, is still whole at a legible size.
#pragma once

#include <QRect>
#include <QString>

#include "ui/views/CaptionFit.h"

// Between the bar's edges and its texts, and between the name and the time.
constexpr int kTitleBarMargin = 4;
constexpr int kTitleBarGap = 8;
// The mark's text has this much of its badge on either side.
constexpr int kTitleBarMarkPadding = 3;

// The mark's forms, long and short.
inline const QString kKeyFramesMark = QStringLiteral("Key frames");
inline const QString kKeyFramesShortMark = QStringLiteral("Key");

struct TitleBarLayout {
    QString label;    // what is drawn at the left: the name (and note), shortened, or empty
    QRect labelRect;
    QString mark;     // kKeyFramesMark, kKeyFramesShortMark, or empty
    QRect markRect;   // the mark's badge, its padding included
    CaptionFit time;
    QRect timeRect;   // empty when there is no caption
};

// `note` follows the name where there is room for both (the zoom factor); it goes before the
// name does. With `keyFramesOnly` the mark follows them. The bar is `width` x `height`, drawn in
// `font`.
TitleBarLayout LayOutTitleBar(int width, int height, const QFont& font, const QString& name, const QString& note,
                              const QString& caption, bool keyFramesOnly = false);
