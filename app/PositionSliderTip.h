// The position slider's time: its tooltip (and the tip that follows a drag) says the wall-clock
// caption of the record under the thumb; the focused slider keeps its arrow keys (a seek each)
// over the window's key bindings.
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

class PlayerSession;
class QPoint;
class QSlider;

class PositionSliderTip : public QObject {
    Q_OBJECT

public:
    PositionSliderTip(QSlider* slider, PlayerSession* session);

    // The caption of the record at slider position `position`; "" when there is none.
    std::string Text(int32_t position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(const QPoint& globalPos);

    QSlider* slider;
    PlayerSession* session;
};
