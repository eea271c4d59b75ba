#include "app/TimelineHover.h"

#include <QPointer>

#include "app/PictureSupply.h"
#include "recording/CaptionText.h"
#include "ui/shell/SmallPictureImage.h"
#include "ui/timeline/HoverPicture.h"
#include "ui/timeline/TimelineStrip.h"

TimelineHover::TimelineHover(TimelineStrip* strip, PictureSupply* supply, std::function<int32_t()> selectedView)
    : QObject(strip), strip(strip), supply(supply), selectedView(std::move(selectedView)),
      popup(new HoverPicture(strip))
{
    connect(strip, &TimelineStrip::hoverRested, this,
            [this](int lane, qint64 time, QPoint global) { Rested(lane, time, global); });
    connect(strip, &TimelineStrip::hoverEnded, this, [this] { Ended(); });
    // The supply may outlive this (or go first, as the window's children go): it is told of
    // neither, and a picture arriving after this is gone finds no one.
    supply->SetReceiver(kPictureGroupHover, [alive = QPointer<TimelineHover>(this)](int32_t tag, int32_t result, const SmallPicture& picture) {
        if (alive) {
            alive->Arrived(tag, result, picture);
        }
    });
}

TimelineHover::~TimelineHover() = default;

void TimelineHover::SetCameras(std::vector<int32_t> lanes)
{
    cameras = std::move(lanes);
    Ended();
}

void TimelineHover::Rested(int lane, int64_t time, const QPoint& global)
{
    if (lane < 0) {
        const int32_t selected = selectedView ? selectedView() : -1;
        lane = selected >= 0 ? selected : 0;
    }
    if (lane >= static_cast<int>(cameras.size())) {
        Ended();
        return;
    }
    at = global;
    supply->Ask(kPictureGroupHover, {PictureAsk{cameras[static_cast<size_t>(lane)], time, kHoverPictureWidth, ++asked}});
}

void TimelineHover::Ended()
{
    ++asked;   // an answer on its way is not shown
    supply->Ask(kPictureGroupHover, {});
    popup->hide();
}

void TimelineHover::Arrived(int32_t tag, int32_t result, const SmallPicture& picture)
{
    if (tag != asked) {
        return;
    }
    if (result == kPictureNoKeyFrame) {
        popup->hide();   // nothing of that camera yet: no picture to show
        return;
    }
    const QImage image = result == kPictureOk ? ImageOfSmallPicture(picture) : QImage();
    popup->ShowAt(at, image, QString::fromStdString(WallClockCaption(picture.time)), kHoverPictureWidth);
}
