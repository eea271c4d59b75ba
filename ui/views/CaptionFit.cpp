/*
 * Chooses how a caption is set in a box. Set measures one font and text, and FitCaption returns
 * the first candidate whose extent fits both the width and the height. It tries one line from the
 * base size down, then the caption broken at its last blank. Failing both, it falls back to the
 * smallest size, with fits left false.
 */
#include "ui/views/CaptionFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QRect>
#include <algorithm>

namespace {

// The extent drawText gives `text` (line breaks included) in `font`.
QSize TextExtent(const QFont& font, const QString& text)
{
    // A bound of 1<<20 pixels a side leaves the measured size to the text and its own line breaks
    // alone.
    constexpr int kUnbounded = 1 << 20;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, kUnbounded, kUnbounded), Qt::AlignLeft | Qt::AlignTop, text)
        .size();
}

CaptionFit Set(const QFont& font, const QString& text, const QSize& room)
{
    CaptionFit fit;
    fit.font = font;
    fit.text = text;
    fit.size = TextExtent(font, text);
    fit.fits = fit.size.width() <= room.width() && fit.size.height() <= room.height();
    return fit;
}

}  // namespace

CaptionFit FitCaption(const QString& caption, const QFont& base, const QSize& room)
{
    if (caption.isEmpty()) {
        return CaptionFit{base, QString(), QSize(), true};
    }
    // A blank at index 0, or none, gives no second form; "AB CD" becomes "AB\nCD".
    const int split = caption.lastIndexOf(QLatin1Char(' '));
    const QString twoLines =
        split > 0 ? caption.left(split) + QLatin1Char('\n') + caption.mid(split + 1) : QString();
    // This is never under kSmallestCaptionPixels, so the two-line loop runs at least once. A base
    // of 7 pixels skips the one-line loop, whose floor is 8.
    const int largest = std::max(QFontInfo(base).pixelSize(), kSmallestCaptionPixels);
    // The base font itself first: a point size may fall between two pixel sizes.
    auto sized = [&](int pixels) {
        QFont font = base;
        if (pixels != largest) {
            font.setPixelSize(pixels);
        }
        return font;
    };
    struct Form {
        QString text;
        int smallest;
    };
    for (const Form& form : {Form{caption, kSmallestOneLinePixels}, Form{twoLines, kSmallestCaptionPixels}}) {
        if (form.text.isEmpty()) {
            continue;   // a caption without a blank has no second form
        }
        // A base of 11 pixels tries one line at 11, 10, 9 and 8, then two lines from 11 down to 7.
        for (int pixels = largest; pixels >= form.smallest; --pixels) {
            const CaptionFit fit = Set(sized(pixels), form.text, room);
            if (fit.fits) {
                return fit;
            }
        }
    }
    const QFont smallest = sized(kSmallestCaptionPixels);
    if (!twoLines.isEmpty()) {
        const CaptionFit wrapped = Set(smallest, twoLines, room);
        // Only the height is checked, so two lines too wide are kept over one line. Size 7 already
        // failed in the loop, so fits stays false.
        if (wrapped.size.height() <= room.height()) {
            return wrapped;
        }
    }
    return Set(smallest, caption, room);
}
