#include "ui/views/TitleBarLayout.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// The forms of the label, longest first. A name is shortened in its first word, so "Camera 12"
// becomes "Came… 12" and never "Camera 1…", which would read as another camera.
QStringList LabelForms(const QString& name, const QString& note)
{
    QStringList forms;
    if (name.isEmpty()) {
        if (!note.isEmpty()) {
            forms << note;
        }
        return forms;
    }
    if (!note.isEmpty()) {
        forms << name + QLatin1Char(' ') + note;
    }
    forms << name;
    const int blank = name.lastIndexOf(QLatin1Char(' '));
    const QString head = blank > 0 ? name.left(blank) : name;
    const QString tail = blank > 0 ? name.mid(blank) : QString();
    for (int kept = static_cast<int>(head.size()) - 1; kept >= 1; --kept) {
        forms << head.left(kept) + QChar(0x2026) + tail;
    }
    return forms;
}

struct LabelAndMark {
    QString label;
    QString mark;
};

// What the left of the bar may show, most first. Without the mark, the label's forms. With it, the
// note goes first, then the mark shortens, then the name shortens and goes, the short mark last:
// a view that cannot keep up says so wherever a word still fits.
std::vector<LabelAndMark> LeftForms(const QString& name, const QString& note, bool keyFramesOnly)
{
    QStringList labels = LabelForms(name, note);
    std::vector<LabelAndMark> forms;
    if (!keyFramesOnly) {
        for (const QString& label : labels) {
            forms.push_back({label, QString()});
        }
        return forms;
    }
    // The form with the whole name and no note: the last that keeps the long mark.
    const int whole = !name.isEmpty() && !note.isEmpty() ? 1 : 0;
    if (labels.isEmpty() || !labels.back().isEmpty()) {
        labels << QString();   // the mark alone
    }
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        if (i <= whole) {
            forms.push_back({labels[i], kKeyFramesMark});
        }
        if (i >= whole) {
            forms.push_back({labels[i], kKeyFramesShortMark});
        }
    }
    return forms;
}

int MarkWidth(const QFontMetrics& metrics, const QString& mark)
{
    return mark.isEmpty() ? 0 : metrics.horizontalAdvance(mark) + 2 * kTitleBarMarkPadding;
}

// The time at the right of `room` (the bar less its margins), fitted to `room`.
void PlaceTime(TitleBarLayout* layout, int width, int height, const QFont& font, const QString& caption, int room)
{
    layout->time = FitCaption(caption, font, QSize(room, height));
    const int timeWidth = std::min(layout->time.size.width(), room);
    layout->timeRect = QRect(width - kTitleBarMargin - timeWidth, 0, timeWidth, height);
}

}  // namespace

TitleBarLayout LayOutTitleBar(int width, int height, const QFont& font, const QString& name, const QString& note,
                              const QString& caption, bool keyFramesOnly)
{
    TitleBarLayout layout;
    const int inner = std::max(0, width - 2 * kTitleBarMargin);
    int leftRoom = inner;
    if (!caption.isEmpty()) {
        PlaceTime(&layout, width, height, font, caption, inner);
        // A time that had to be made smaller leaves no room for the rest.
        const bool asIs = layout.time.fits && layout.time.text == caption && layout.time.font == font;
        leftRoom = asIs ? layout.timeRect.left() - kTitleBarGap - kTitleBarMargin : 0;
    }
    const QFontMetrics metrics(font);
    for (const LabelAndMark& form : LeftForms(name, note, keyFramesOnly)) {
        const int labelWidth = form.label.isEmpty() ? 0 : metrics.horizontalAdvance(form.label);
        const int markWidth = MarkWidth(metrics, form.mark);
        const int between = labelWidth > 0 && markWidth > 0 ? kTitleBarMargin : 0;
        if (labelWidth + between + markWidth > leftRoom) {
            continue;
        }
        layout.label = form.label;
        layout.labelRect = labelWidth > 0 ? QRect(kTitleBarMargin, 0, labelWidth, height) : QRect();
        layout.mark = form.mark;
        // The badge stands a pixel inside the bar's height.
        layout.markRect =
            markWidth > 0 ? QRect(kTitleBarMargin + labelWidth + between, 1, markWidth, std::max(0, height - 2)) : QRect();
        break;
    }
    if (!keyFramesOnly || !layout.mark.isEmpty() || caption.isEmpty()) {
        return layout;
    }
    // No room beside the time as it is: the time is set smaller for the short mark, while a
    // legible size still holds it whole; a view that cannot keep up says so in all but the
    // narrowest bars.
    const int markWidth = MarkWidth(metrics, kKeyFramesShortMark);
    TitleBarLayout smaller;
    PlaceTime(&smaller, width, height, font, caption, std::max(0, inner - markWidth - kTitleBarGap));
    if (smaller.time.fits && markWidth + kTitleBarGap <= inner) {
        smaller.mark = kKeyFramesShortMark;
        smaller.markRect = QRect(kTitleBarMargin, 1, markWidth, std::max(0, height - 2));
        return smaller;
    }
    return layout;
}
