/*
 * Shows the caption the session gives for the record under the slider's thumb as its tooltip, both
 * on hover and during a drag. While the slider has focus, it also keeps Left and Right from
 * reaching the window's shortcuts. An event filter on the slider handles both cases. Text supplies
 * the caption, and Show hides any tip when there is none.
 */
#include "app/PositionSliderTip.h"

#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QSlider>
#include <QToolTip>

#include "playback/PlayerSession.h"
#include "recording/CaptionText.h"

PositionSliderTip::PositionSliderTip(QSlider* slider, PlayerSession* session)
    : QObject(slider), slider(slider), session(session)
{
    slider->installEventFilter(this);
    connect(slider, &QSlider::sliderMoved, this, [this] { Show(QCursor::pos()); });
}

std::string PositionSliderTip::Text(int32_t position) const
{
    // The slider's maximum stands one past the last record: the record is clamped.
    char caption[kCaptionCapacity] = {};
    // A missing session, or a nonzero result from RecordCaption, counts as no caption, and Show
    // then hides the tip.
    if (session == nullptr || session->RecordCaption(position, caption, sizeof caption) != 0) {
        return std::string();
    }
    return caption;
}

void PositionSliderTip::Show(const QPoint& globalPos)
{
    const std::string text = Text(slider->sliderPosition());
    if (text.empty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, QString::fromStdString(text), slider);
}

bool PositionSliderTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == slider && event->type() == QEvent::ToolTip) {
        Show(static_cast<QHelpEvent*>(event)->globalPos());
        return true;
    }
    if (watched == slider && event->type() == QEvent::ShortcutOverride) {
        // The focused slider keeps its arrow keys (a seek each), as without the key bindings.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Accepting the override turns the key into a plain key press for the slider instead
            // of a window shortcut.
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
