#include "ui/views/CCamera.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "recording/CameraName.h"
#include "ui/shell/Dialogs.h"
#include "ui/shell/ScreenRate.h"
#include "ui/shell/WindowMessage.h"
#include "ui/sound/RouteAudioPacket.h"
#include "ui/views/CCameraWindow.h"
#include "ui/views/CameraWindowOwner.h"
#include "ui/views/CameraContextMenu.h"
#include "ui/views/SnapshotImage.h"
#include "video/FrameDecoder.h"
#include "video/PicturePlacement.h"
#include "video/SnapshotBmp.h"
#include "video/SnapshotFile.h"
#include "video/SnapshotJpeg.h"
#include "video/SnapshotName.h"

namespace {

// Alpha of the black laid over a dimmed picture: its content stays readable, plainly not current.
constexpr int kDimmedShade = 150;
// A press that moves less than this many pixels is a click.
constexpr int kDragThreshold = 4;
// The overview of a zoomed picture: a fifth of the view's width, at most 160 pixels.
constexpr int kOverviewDivisor = 5;
constexpr int kOverviewMaxWidth = 160;
constexpr int kOverviewMargin = 6;
// The line at the right end of a title bar, as QColor::darker takes it (percent).
constexpr int kBarDividerDarkness = 160;
// The key-frames mark: dark text on amber, plain on either colour of the bar.
const QColor kMarkColour(0xF2, 0xB1, 0x3A);
const QColor kMarkTextColour(0x20, 0x20, 0x20);
constexpr int kMarkRounding = 3;

QColor FromColourRef(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// A rectangle given by its edges, as the drawing rules state them.
QRect FromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// Bold sans of a 20-pixel cell height. "Arial" is asked for; where it is missing, font matching
// gives a metric-compatible sans.
QFont OverlayFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
    font.setPixelSize(20);
    const int cellHeight = QFontMetrics(font).height();
    if (cellHeight > 20) {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(20.0 * 20.0 / cellHeight))));
    }
    return font;
}

}  // namespace

CCamera::CCamera(QWidget* parent)
    : QWidget(parent), repaintPace(1000 / static_cast<int32_t>(kAssumedScreenRate), [this] {
          // Cleared only now: until the paced repaint runs, the playback thread posts no more.
          repaintPending = false;
          update();
      })
{
    channel.Listen(this);
    overlay.font = OverlayFont();
    setAttribute(Qt::WA_OpaquePaintEvent);   // the paint covers every pixel: nothing is erased
    // A click gives the view the keyboard, so Enter on it reaches the dialog's single-view key.
    setFocusPolicy(Qt::ClickFocus);
    // Repaints asked for by the playback thread arrive as private messages to the view's own
    // thread; the message layer's lock orders what that thread wrote before asking.
    repaintWindow = new MessageWindow(
        [this](uint32_t code, uintptr_t, intptr_t) -> intptr_t {
            if (code == WM_VIEW_UNSHOWN) {
                // Cleared before the look: a picture left unshown meanwhile posts again.
                unshownPending = false;
                ShowUnshownPicture();
            } else {
                repaintPace.Request();
            }
            return 0;
        },
        this);
    unshownTimer.setSingleShot(true);
    connect(&unshownTimer, &QTimer::timeout, this, [this] { ShowUnshownPicture(); });
    hide();
}

CCamera::~CCamera()
{
    DestroyViewWindow();
}

int32_t CCamera::CreateViewWindow(CCameraWindow* parentGrid)
{
    setParent(parentGrid);
    setObjectName(QStringLiteral("Camera"));
    hasWindow = true;
    zoom = ViewZoom{};
    const int32_t result = channel.Create();
    setGeometry(0, 0, 0, 0);
    show();
    FollowScreenRate();
    return result;
}

void CCamera::DestroyViewWindow()
{
    if (!hasWindow) {
        return;
    }
    hide();
    hasWindow = false;
    channel.Destroy();
}

bool CCamera::HasCamera() const
{
    return hasWindow && grid != nullptr && viewIndex < grid->cameraCount;
}

void CCamera::OnChannelPacket(void* context, int32_t message, const uint8_t* packet, uint32_t length)
{
    if (context != nullptr) {
        ChannelView::OnChannelPacket(&static_cast<CCamera*>(context)->channel, message, packet, length);
    }
}

FeedSettings CCamera::CurrentFeedSettings() const
{
    FeedSettings settings;
    if (grid != nullptr) {
        settings.naturalSize = grid->naturalSize.load() != 0;
        if (grid->composerReady) {
            settings.composer = &grid->composer;
            settings.composerLayout = &grid->composerLayout;
        }
    }
    settings.areaWidth = static_cast<uint32_t>(std::max(0, areaWidth.load()));
    settings.areaHeight = static_cast<uint32_t>(std::max(0, areaHeight.load()));
    settings.overlaySourceMask = overlaySourceMask;
    // No more pictures converted than the screen shows; 0 (every picture) until the view has one.
    settings.shownPerSecond = screenRate.load(std::memory_order_relaxed);
    return settings;
}

void CCamera::FollowScreenRate()
{
    const uint32_t rate = ScreenPicturesPerSecond(this);
    if (screenRate.exchange(rate, std::memory_order_relaxed) != rate) {
        repaintPace.SetInterval(static_cast<int32_t>(1000 / rate));
    }
}

void CCamera::ReportPosition(int32_t record)
{
    if (grid != nullptr) {
        grid->ReportPosition(record);
    }
}

void CCamera::PlayAudio(const uint8_t* packet, uint32_t length, const Event* playbackStop)
{
    if (grid == nullptr || (selected.load() == 0 && grid->viewCount.load() != 1)) {
        return;
    }
    if (grid->audio.IsBacklogged()) {
        ClockSleepMs(kAudioBacklogSleepMs);
    }
    RouteAudioPacket(packet, length, grid->audio, playbackStop);
}

void CCamera::RequestRepaint()
{
    if (repaintPending.exchange(true)) {
        return;
    }
    // Widgets are touched only on their own thread; the message is dropped if the view is gone.
    if (!PostWindowMessage(repaintWindow->Handle(), WM_VIEW_REPAINT, 0, 0)) {
        repaintPending = false;
    }
}

void CCamera::PictureTaken(int32_t result)
{
    if (result != kFeedNotShown || unshownPending.exchange(true)) {
        return;
    }
    if (!PostWindowMessage(repaintWindow->Handle(), WM_VIEW_UNSHOWN, 0, 0)) {
        unshownPending = false;
    }
}

void CCamera::ShowUnshownPicture()
{
    if (unshownTimer.isActive()) {
        return;   // already waiting for the period of the picture last shown
    }
    // A step holds the lock while it decodes: looked at again a screen picture later.
    std::unique_lock<std::recursive_mutex> guard(feed.lock, std::try_to_lock);
    if (!guard.owns_lock()) {
        unshownTimer.start(ScreenPictureMs(this));
        return;
    }
    const int32_t waitMs = feed.UnshownPictureWaitMs(CurrentFeedSettings());
    if (waitMs > 0) {
        unshownTimer.start(waitMs);
        return;
    }
    if (waitMs < 0) {
        return;   // a newer picture was shown, or a pause showed it
    }
    // Shown as a pause shows it, the cap staying as it was: under the lock no pause comes between.
    const bool capped = !feed.ShowsEveryPicture();
    channel.ShowLatest();
    if (capped) {
        feed.CapShownPictures();
    }
}

void CCamera::Reset()
{
    channel.Reset();
    // The next picture may be another camera's: it starts whole.
    const bool wasZoomed = IsZoomed(zoom);
    zoom = ViewZoom{};
    if (wasZoomed && grid != nullptr) {
        grid->TellPriorityView();
    }
    if (hasWindow) {
        update();
    }
}

void CCamera::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    clientRect = QRect(0, 0, width(), height());
}

void CCamera::paintEvent(QPaintEvent*)
{
    // The window may have moved to another screen since the last paint.
    FollowScreenRate();
    // The widget's backing store is the off-screen surface: everything below reaches the screen
    // in one transfer when the paint ends.
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!HasCamera()) {
        return;   // nothing will come to this cell: it does not look like a camera waiting
    }
    std::lock_guard<std::recursive_mutex> guard(feed.lock);
    DrawFrame(painter);
    if (dimmed.load() && feed.hasFrame.load() != 0) {
        painter.fillRect(imageRect, QColor(0, 0, 0, kDimmedShade));
    }
    DrawTitleBar(painter);
    DrawOverlayText(painter);
    if (regionDrawing.Shows()) {
        regionDrawing.Paint(painter, PlaceInView());
    }
}

PicturePlaceInView CCamera::PlaceInView()
{
    std::lock_guard<std::recursive_mutex> guard(feed.lock);
    const DecodedFrame& layout = feed.FrameLayout();
    return PicturePlaceInView{imageRect, zoom, static_cast<int32_t>(layout.width), static_cast<int32_t>(layout.height)};
}

void CCamera::DrawFrame(QPainter& painter)
{
    areaWidth = width();
    areaHeight = height() - kTitleBarHeight;
    const DecodedFrame& layout = feed.FrameLayout();
    const int fw = static_cast<int>(layout.width);
    const int fh = static_cast<int>(layout.height);
    const bool naturalSize = grid != nullptr && grid->naturalSize.load() != 0;
    const PicturePlace place = PlacePicture(areaWidth.load(), areaHeight.load(), kTitleBarHeight, fw, fh, naturalSize);
    const int x = place.x;
    const int y = place.y;
    const int dw = place.width;
    const int dh = place.height;
    imageRect = FromEdges(x, y, x + dw, y + dh);
    if (feed.hasFrame.load() == 0 || layout.pixels == nullptr || fw <= 0 || fh <= 0 || dw <= 0 || dh <= 0 ||
        !FrameSizeFits(layout.width, layout.height)) {
        return;
    }
    if (IsZoomed(zoom)) {
        DrawZoomedFrame(painter, fw, fh);
        return;
    }
    const DecodedFrame& shown = feed.shown;
    if (feed.shownReady && static_cast<int>(shown.width) == dw && static_cast<int>(shown.height) == dh) {
        // Converted to this size where it was decoded: only copied here.
        const QImage picture(shown.pixels, dw, dh, static_cast<qsizetype>(dw) * kShownBytesPerPixel,
                             QImage::Format_RGB32);
        painter.drawImage(QPoint(x, y), picture);
        return;
    }
    // The view has just changed size (or the picture could not be converted): the frame is scaled
    // here until the next picture comes at the new size. Its own rows, packed at width x 3 bytes,
    // seen in place.
    const DecodedFrame& frame = feed.Frame();
    const QImage picture(frame.pixels, fw, fh, static_cast<qsizetype>(fw) * 3, QImage::Format_BGR888);
    const bool topDown = frame.codec == kVideoCodecMpeg4 || frame.codec == kVideoCodecH264;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, dw != fw || dh != fh);
    if (topDown) {
        painter.drawImage(QRect(x, y, dw, dh), picture);
    } else {
        // Bottom row first: drawn upside down into the same rectangle.
        painter.translate(x, y + dh);
        painter.scale(1.0, -1.0);
        painter.drawImage(QRect(0, 0, dw, dh), picture);
    }
    painter.restore();
}

void CCamera::DrawZoomedFrame(QPainter& painter, int fw, int fh)
{
    // The recording's own pixels, each drawn as a block: no smoothing while zoomed.
    const DecodedFrame& frame = feed.Frame();
    const QImage picture(frame.pixels, fw, fh, static_cast<qsizetype>(fw) * 3, QImage::Format_BGR888);
    const bool topDown = frame.codec == kVideoCodecMpeg4 || frame.codec == kVideoCodecH264;
    const ZoomRegion region = VisibleRegion(zoom, fw, fh);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(imageRect);
    if (topDown) {
        painter.drawImage(QRectF(imageRect), picture, QRectF(region.x, region.y, region.width, region.height));
    } else {
        // Bottom row first: the region's rows stand from the other end, drawn upside down.
        painter.translate(imageRect.x(), imageRect.y() + imageRect.height());
        painter.scale(1.0, -1.0);
        painter.drawImage(QRectF(0, 0, imageRect.width(), imageRect.height()), picture,
                          QRectF(region.x, fh - region.y - region.height, region.width, region.height));
    }
    painter.restore();
    DrawZoomOverview(painter);
}

void CCamera::DrawZoomOverview(QPainter& painter)
{
    const int fw = static_cast<int>(feed.FrameLayout().width);
    const int fh = static_cast<int>(feed.FrameLayout().height);
    const int width = std::min(imageRect.width() / kOverviewDivisor, kOverviewMaxWidth);
    const int height = fw > 0 ? width * fh / fw : 0;
    if (width < 16 || height < 8) {
        return;   // a view too small to hold it
    }
    const QRect box(imageRect.right() - width - kOverviewMargin, imageRect.bottom() - height - kOverviewMargin, width,
                    height);
    // The picture as the view would show it whole: its display-size copy when there is one.
    const DecodedFrame& shown = feed.shownReady ? feed.shown : feed.Frame();
    const int sw = static_cast<int>(shown.width);
    const int sh = static_cast<int>(shown.height);
    const QImage picture = feed.shownReady ? QImage(shown.pixels, sw, sh, static_cast<qsizetype>(sw) * kShownBytesPerPixel,
                                                    QImage::Format_RGB32)
                                           : QImage(shown.pixels, sw, sh, static_cast<qsizetype>(sw) * 3,
                                                    QImage::Format_BGR888);
    const bool topDown = feed.shownReady || shown.codec == kVideoCodecMpeg4 || shown.codec == kVideoCodecH264;
    painter.save();
    if (topDown) {
        painter.drawImage(box, picture);
    } else {
        painter.save();
        painter.translate(box.x(), box.y() + box.height());
        painter.scale(1.0, -1.0);
        painter.drawImage(QRect(0, 0, box.width(), box.height()), picture);
        painter.restore();
    }
    const ZoomRegion region = VisibleRegion(zoom, fw, fh);
    const QRectF visible(box.x() + region.x * width / fw, box.y() + region.y * height / fh, region.width * width / fw,
                         region.height * height / fh);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(QColor(0xF2, 0xB1, 0x3A), 2));
    painter.drawRect(visible);
    painter.restore();
}

TitleBarLayout CCamera::TitleBar()
{
    const int32_t channelNumber = ChannelOfView(this);
    const QString name = channelNumber >= 0 ? QString::fromStdString(CameraName(channelNumber)) : QString();
    QString note = QString::fromStdString(title);
    if (IsZoomed(zoom)) {
        note += QStringLiteral("%1Zoom %2x")
                    .arg(note.isEmpty() ? QString() : QStringLiteral(" "))
                    .arg(zoom.factor, 0, 'f', 1);
    }
    return LayOutTitleBar(width(), kTitleBarHeight, font(), name, note, QString::fromStdString(feed.Caption()),
                          channel.KeyFramesOnly());
}

void CCamera::DrawTitleBar(QPainter& painter)
{
    const QColor bar = FromColourRef(selected.load() != 0 ? kTitleBarSelectedColour : kTitleBarColour);
    painter.fillRect(QRect(0, 0, width(), kTitleBarHeight), bar);
    // The bars of a row meet edge to edge: a darker line ends each, so one view's time is not
    // read with the next view's name.
    painter.fillRect(QRect(width() - 1, 0, 1, kTitleBarHeight), bar.darker(kBarDividerDarkness));
    const TitleBarLayout layout = TitleBar();
    painter.save();
    painter.setPen(Qt::white);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setFont(font());
    painter.drawText(layout.labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.label);
    if (!layout.mark.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMarkColour);
        painter.drawRoundedRect(layout.markRect, kMarkRounding, kMarkRounding);
        painter.setPen(kMarkTextColour);
        painter.drawText(layout.markRect, Qt::AlignCenter | Qt::TextSingleLine, layout.mark);
        painter.restore();
    }
    if (!layout.timeRect.isEmpty()) {
        if (!layout.time.fits) {
            // Too narrow even for the smallest size: cut at its own edge, its end (the seconds) kept.
            painter.setClipRect(layout.timeRect);
        }
        painter.setFont(layout.time.font);
        painter.drawText(layout.timeRect, Qt::AlignRight | Qt::AlignVCenter, layout.time.text);
    }
    painter.restore();
}

void CCamera::DrawOverlayText(QPainter& painter)
{
    if (feed.overlayText.empty()) {
        return;
    }
    QRect area;
    if (imageRect.width() > 0) {
        int left = std::max(0, imageRect.left() + overlay.xOffset);
        int top = imageRect.top() + overlay.yOffset;
        int right = imageRect.left() + imageRect.width() - 1;
        int bottom = imageRect.top() + imageRect.height();
        top = std::max(top, clientRect.top());
        bottom = std::min(bottom, clientRect.top() + clientRect.height());
        right = std::min(right, clientRect.left() + clientRect.width());
        top = std::max(top, 30);
        area = FromEdges(left, top, right, bottom);
    } else {
        area = FromEdges(5, 70, clientRect.left() + clientRect.width() - 1, clientRect.top() + clientRect.height());
    }
    const QString text = QString::fromUtf8(feed.overlayText.data(), static_cast<qsizetype>(feed.overlayText.size()));
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    painter.save();
    painter.setFont(overlay.font);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(Qt::black);
    painter.drawText(area.translated(1, 1), flags, text);
    painter.setPen(FromColourRef(overlay.textColour));
    painter.drawText(area, flags, text);
    painter.restore();
}

void CCamera::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && HasCamera() &&
        regionDrawing.Press(PlaceInView(), event->position().toPoint())) {
        update();
        return;
    }
    if (event->button() == Qt::LeftButton && HasCamera()) {
        leftPressed = true;
        dragging = false;
        pressAt = event->position().toPoint();
        dragAt = pressAt;
    }
    QWidget::mousePressEvent(event);
}

void CCamera::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (regionDrawing.Move(PlaceInView(), at)) {
        update();
        return;
    }
    if (leftPressed && !dragging && (at - pressAt).manhattanLength() >= kDragThreshold) {
        dragging = true;
    }
    if (dragging && IsZoomed(zoom) && imageRect.width() > 0 && imageRect.height() > 0) {
        // The picture follows the hand.
        PanView(zoom, -static_cast<double>(at.x() - dragAt.x()) / imageRect.width(),
                -static_cast<double>(at.y() - dragAt.y()) / imageRect.height());
        update();
    }
    dragAt = at;
    QWidget::mouseMoveEvent(event);
}

void CCamera::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && regionDrawing.Release(PlaceInView(), event->position().toPoint())) {
        update();
        return;
    }
    // A click selects the view; a drag over a zoomed picture only pans.
    if (event->button() == Qt::LeftButton && leftPressed && (!dragging || !IsZoomed(zoom)) && HasCamera()) {
        grid->SelectView(viewIndex);
    }
    if (event->button() == Qt::LeftButton) {
        leftPressed = false;
        dragging = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void CCamera::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0 || !HasCamera() || imageRect.width() <= 0 || imageRect.height() <= 0) {
        event->ignore();
        return;
    }
    // Around the pointer, or the nearest point of the picture to it.
    const QPointF at = event->position();
    const double x = std::clamp((at.x() - imageRect.x()) / imageRect.width(), 0.0, 1.0);
    const double y = std::clamp((at.y() - imageRect.y()) / imageRect.height(), 0.0, 1.0);
    ZoomViewAround(zoom, x, y, std::pow(kZoomStep, notches));
    ZoomChanged();
    event->accept();
}

void CCamera::ZoomBy(double step)
{
    ZoomViewAround(zoom, 0.5, 0.5, step);
    ZoomChanged();
}

void CCamera::ResetZoom()
{
    zoom = ViewZoom{};
    ZoomChanged();
}

void CCamera::ZoomChanged()
{
    if (grid != nullptr) {
        grid->TellPriorityView();
    }
    update();
}

void CCamera::contextMenuEvent(QContextMenuEvent* event)
{
    if (!HasCamera() || !ShowCameraContextMenu(this, event->globalPos())) {
        event->ignore();   // the window's own menu
    }
}

void CCamera::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && HasCamera()) {
        grid->ToggleSingleView(viewIndex);
    }
    QWidget::mouseDoubleClickEvent(event);
}

bool CCamera::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) {
        return QWidget::event(event);
    }
    const int32_t channelNumber = HasCamera() ? ChannelOfView(this) : -1;
    if (channelNumber < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    std::string tip = CameraName(channelNumber) + " (" + CameraAddress(channelNumber) + ")";
    if (channel.KeyFramesOnly()) {
        tip += "\nKey frames only: decoding cannot keep up with this speed";
    }
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString::fromStdString(tip), this);
    return true;
}

int32_t CCamera::Snapshot(bool zoomedRegion)
{
    // The name comes from the moment of the request, not from the frame.
    const std::string name = ProposeSnapshotName(time(nullptr), title);
    VideoCodecId codec = kVideoCodecNone;
    {
        std::lock_guard<std::recursive_mutex> guard(feed.lock);
        codec = feed.FrameLayout().codec;
    }
    const SnapshotFormat format = SnapshotFormatFor(codec);
    FileDialogRequest request;
    request.save = true;
    request.filter = format.filter;
    request.defaultExtension = format.extension;
    request.initialName = name;
    request.confirmOverwrite = true;
    std::string path;
    if (!ShowFileDialog(this, request, &path)) {
        return 0;
    }
    snapshotPath = path;
    SaveSnapshot(zoomedRegion);
    return 0;
}

int32_t CCamera::SaveSnapshot(bool zoomedRegion)
{
    // A copy taken under the lock: the playback thread may still be decoding into the frame
    // until it reaches its next wait.
    std::vector<uint8_t> pixels;
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    VideoCodecId codec = kVideoCodecNone;
    std::string captionText;
    {
        std::lock_guard<std::recursive_mutex> guard(feed.lock);
        const DecodedFrame& frame = feed.Frame();
        if (frame.pixels != nullptr && FrameSizeFits(frame.width, frame.height)) {
            frameWidth = frame.width;
            frameHeight = frame.height;
            if (zoomedRegion && IsZoomed(zoom)) {
                CopyVisiblePixels(frame, &pixels, &frameWidth, &frameHeight);
            } else {
                pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frameWidth) * frameHeight * 3);
            }
        }
        codec = frame.codec;
        captionText = feed.caption;
    }
    std::vector<uint8_t> image;
    if (RenderSnapshotImage(pixels.data(), frameWidth, frameHeight, codec, captionText, &image) != 0) {
        ShowWarningMessage(this, "Not enough memory to save the snapshot to " + snapshotPath + ".");
        return 0;
    }
    // A frame without size still gives its file: empty for JPEG, a bare header for BMP.
    static const uint8_t kNoPixels[1] = {};
    const uint8_t* imageBytes = image.empty() ? kNoPixels : image.data();
    std::vector<uint8_t> file;
    int32_t length = 0;
    if (SnapshotFormatFor(codec).jpeg) {
        file.resize(kSnapshotJpegCapacity);
        length = EncodeJpeg(file.data(), image.empty() ? nullptr : imageBytes, frameWidth, frameHeight);
        if (length < 0) {
            // Nothing usable came out of the compressor: no file is made.
            ShowWarningMessage(this, "The snapshot could not be compressed into a JPEG picture of at most 512,000 "
                                     "bytes; nothing was saved to " + snapshotPath + ".");
            return 0;
        }
    } else {
        file.resize(static_cast<size_t>(BmpFileSize(frameWidth, frameHeight)));
        length = BuildBmpFile(file.data(), static_cast<uint32_t>(file.size()), imageBytes, frameWidth, frameHeight);
        length = std::max(length, 0);
    }
    const int32_t written = WriteSnapshotFile(snapshotPath, file.data(), static_cast<uint32_t>(length));
    if (written < 0) {
        ShowWarningMessage(this, SnapshotFileErrorText(written, snapshotPath));
    } else if (grid != nullptr && grid->dialog != nullptr) {
        grid->dialog->SnapshotSaved(snapshotPath);
    }
    return 0;
}

void CCamera::CopyVisiblePixels(const DecodedFrame& frame, std::vector<uint8_t>* pixels, uint32_t* width,
                                uint32_t* height) const
{
    const auto fw = static_cast<int32_t>(frame.width);
    const auto fh = static_cast<int32_t>(frame.height);
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    VisiblePixels(zoom, fw, fh, &x, &y, &w, &h);
    // The region keeps the frame's own row order: a bottom-up frame holds its rows from the other end.
    const bool topDown = frame.codec == kVideoCodecMpeg4 || frame.codec == kVideoCodecH264;
    const int32_t firstRow = topDown ? y : fh - y - h;
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    pixels->resize(rowBytes * static_cast<size_t>(h));
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* from = frame.pixels + (static_cast<size_t>(firstRow + row) * fw + x) * 3;
        std::copy(from, from + rowBytes, pixels->data() + rowBytes * static_cast<size_t>(row));
    }
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
}
