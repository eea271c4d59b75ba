// The picture under a pointer resting on the timeline: over a camera's lane, that camera's key
// frame at or before the time under the pointer; over the ruler, the selected camera's (or the
// first one's). Asked of the picture supply as the pointer comes to rest, shown beside it as it
// comes, gone when the pointer moves on, presses or leaves. Never holds playback or a seek up.
#pragma once

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <vector>

class HoverPicture;
class PictureSupply;
class TimelineStrip;
struct SmallPicture;

// The hover picture's width.
constexpr int32_t kHoverPictureWidth = 160;

class TimelineHover : public QObject {
    Q_OBJECT

public:
    // `selectedView`: the grid's selected view (-1: none).
    TimelineHover(TimelineStrip* strip, PictureSupply* supply, std::function<int32_t()> selectedView);
    ~TimelineHover() override;

    // The cameras of the lanes, in the grid's order (channel numbers).
    void SetCameras(std::vector<int32_t> cameras);
    HoverPicture* Popup() const { return popup; }

private:
    void Rested(int lane, int64_t time, const QPoint& global);
    void Ended();
    void Arrived(int32_t tag, int32_t result, const SmallPicture& picture);

    TimelineStrip* strip;
    PictureSupply* supply;
    std::function<int32_t()> selectedView;
    HoverPicture* popup;
    std::vector<int32_t> cameras;
    int32_t asked = 0;   // the tag of the latest ask: older answers are not shown
    QPoint at;
};
