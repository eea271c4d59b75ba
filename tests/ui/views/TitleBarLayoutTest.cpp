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

// A view showing key frames only keeps a mark after its name. Narrowed a pixel at a time, the bar
// gives way in order: the note, the mark's long form, the name shortened, the name; then the time
// is set smaller beside the short mark while it still fits whole, and only then the mark goes.
// The mark never runs into the name or the time.
TEST(TitleBarLayout, TheKeyFramesMarkGivesWayAfterTheNoteAndBeforeTheTime)
{
    const QFont font = QApplication::font();
    const QString name = QStringLiteral("Camera 12");
    // 0 everything, 1 the note left out, 2 the short mark, 3 the name shortened, 4 the mark alone,
    // 5 the mark beside a smaller time, 6 the mark left out too.
    auto stage = [&](const TitleBarLayout& layout) {
        if (layout.mark.isEmpty()) {
            return 6;
        }
        if (layout.time.text != kCaption || layout.time.font != font) {
            EXPECT_TRUE(layout.time.fits);
            return 5;
        }
        if (layout.label.isEmpty()) {
            return 4;
        }
        if (layout.label.contains(QChar(0x2026))) {
            return 3;
        }
        if (layout.mark == kKeyFramesShortMark) {
            return 2;
        }
        return layout.label == name ? 1 : 0;
    };
    int reached = 0;
    bool seen[7] = {};
    for (int width = 480; width >= 12; --width) {
        const TitleBarLayout layout = LayOutTitleBar(width, 20, font, name, QStringLiteral("Zoom 2.0x"), kCaption, true);
        const int now = stage(layout);
        ASSERT_GE(now, reached) << width;
        reached = now;
        seen[now] = true;
        if (!layout.mark.isEmpty()) {
            EXPECT_TRUE(layout.mark == kKeyFramesMark || layout.mark == kKeyFramesShortMark);
            EXPECT_EQ(layout.markRect.width(),
                      QFontMetrics(font).horizontalAdvance(layout.mark) + 2 * kTitleBarMarkPadding) << width;
            EXPECT_GE(layout.markRect.left(), layout.label.isEmpty() ? kTitleBarMargin : layout.labelRect.right() + 1)
                << width;
            EXPECT_LE(layout.markRect.right() + kTitleBarGap, layout.timeRect.left()) << width;
            EXPECT_GE(layout.markRect.top(), 0);
            EXPECT_LE(layout.markRect.bottom(), 19);
        }
    }
    for (int s = 0; s < 7; ++s) {
        EXPECT_TRUE(seen[s]) << "stage " << s << " never reached";
    }
    // Without the mark the same bar keeps the room for the name.
    const TitleBarLayout plain = LayOutTitleBar(480, 20, font, name, QString(), kCaption);
    EXPECT_TRUE(plain.mark.isEmpty());
    EXPECT_TRUE(plain.markRect.isNull());
}
