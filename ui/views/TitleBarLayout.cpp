#include "ui/views/TitleBarLayout.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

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

}  // namespace

TitleBarLayout LayOutTitleBar(int width, int height, const QFont& font, const QString& name, const QString& note,
                              const QString& caption)
{
    TitleBarLayout layout;
    const int inner = std::max(0, width - 2 * kTitleBarMargin);
    int labelRoom = inner;
    if (!caption.isEmpty()) {
        layout.time = FitCaption(caption, font, QSize(inner, height));
        const int timeWidth = std::min(layout.time.size.width(), inner);
        layout.timeRect = QRect(width - kTitleBarMargin - timeWidth, 0, timeWidth, height);
        // A time that had to be made smaller leaves no room for the name.
        const bool asIs = layout.time.fits && layout.time.text == caption && layout.time.font == font;
        labelRoom = asIs ? layout.timeRect.left() - kTitleBarGap - kTitleBarMargin : 0;
    }
    const QFontMetrics metrics(font);
    for (const QString& form : LabelForms(name, note)) {
        const int advance = metrics.horizontalAdvance(form);
        if (advance <= labelRoom) {
            layout.label = form;
            layout.labelRect = QRect(kTitleBarMargin, 0, advance, height);
            break;
        }
    }
    return layout;
}
