#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "ui/views/TitleBarLayout.h"

namespace {

const QString kCaption = QStringLiteral("Mar 05,2010 14:07:09.350");

// How far a bar's texts have given way, in the order they must: 0 all of it, 1 the note left
// out, 2 the name shortened, 3 the name left out, 4 the time smaller or on two lines, 5 the
// time clipped.
int Stage(const TitleBarLayout& layout, const QFont& font)
{
    if (!layout.time.fits) {
        return 5;
    }
    if (layout.time.text != kCaption || layout.time.font != font) {
        return 4;
    }
    if (layout.label.isEmpty()) {
        return 3;
    }
    if (layout.label.contains(QChar(0x2026))) {
        return 2;
    }
    return layout.label == QStringLiteral("Camera 12") ? 1 : 0;
}

}  // namespace

// Narrowed a pixel at a time, the bar gives way in order and never puts the time outside its
// margins or under the name.
TEST(TitleBarLayout, TheNameGivesWayBeforeTheTime)
{
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    int stage = 0;
    bool seen[6] = {};
    for (int width = 400; width >= 12; --width) {
        const TitleBarLayout layout =
            LayOutTitleBar(width, 20, font, QStringLiteral("Camera 12"), QStringLiteral("Zoom 2.0x"), kCaption);
        const int now = Stage(layout, font);
        ASSERT_GE(now, stage) << width;
        stage = now;
        seen[now] = true;

        const QRect time = layout.timeRect;
        EXPECT_EQ(time.right(), width - 1 - kTitleBarMargin) << width;
        EXPECT_GE(time.left(), kTitleBarMargin) << width;
        EXPECT_LE(time.height(), 20);
        const QString lines = layout.time.text;
        EXPECT_EQ(QString(lines).replace(QLatin1Char('\n'), QLatin1Char(' ')), kCaption) << width;
        if (layout.time.fits) {
            // Whole: every line's advance in the font it is drawn in lies inside the rectangle.
            for (const QString& line : lines.split(QLatin1Char('\n'))) {
                EXPECT_LE(QFontMetrics(layout.time.font).horizontalAdvance(line), time.width()) << width;
            }
            EXPECT_LE(layout.time.size.height(), 20) << width;
            EXPECT_GE(QFontInfo(layout.time.font).pixelSize(), kSmallestCaptionPixels) << width;
        }
        if (!layout.label.isEmpty()) {
            // The number is never cut: "Came… 12", not "Camera 1…".
            EXPECT_TRUE(layout.label.startsWith(QLatin1Char('C')) && layout.label.contains(QStringLiteral(" 12")))
                << layout.label.toStdString();
            EXPECT_EQ(layout.labelRect.left(), kTitleBarMargin);
            EXPECT_EQ(layout.labelRect.width(), metrics.horizontalAdvance(layout.label));
            EXPECT_LE(layout.labelRect.right() + kTitleBarGap, time.left()) << width;
        }
    }
    for (int s = 0; s < 6; ++s) {
        EXPECT_TRUE(seen[s]) << "stage " << s << " never reached";
    }
}

// A bar with no caption yet (a camera waiting for its footage) gives the name the whole width.
TEST(TitleBarLayout, WithoutACaptionTheNameHasTheBar)
{
    const QFont font = QApplication::font();
    const TitleBarLayout layout = LayOutTitleBar(120, 20, font, QStringLiteral("Camera 3"), QString(), QString());
    EXPECT_EQ(layout.label, QStringLiteral("Camera 3"));
    EXPECT_TRUE(layout.timeRect.isEmpty());
    EXPECT_TRUE(LayOutTitleBar(120, 20, font, QString(), QString(), QString()).label.isEmpty());
}
