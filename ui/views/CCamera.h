// The window of one camera channel: the channel's pictures below a 20-pixel title bar with the
// camera's name, a mark while it shows key frames only, and the frame's date and time, and the
// event text over the picture. A cell of
// the grid beyond the recording's cameras is an empty window: no bar, no picture, no clicks. Its channel view takes the packets
// the playback thread hands it and decodes them; the camera paints what the channel view holds,
// plays its audio, and takes the clicks on the user-interface thread.
//
// The object outlives its window: the grid makes and destroys the window as the grid's shape
// changes, while the selection and the sequence state stay with the object.
#pragma once

#include <QFont>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "playback/ChannelListener.h"
#include "playback/ChannelView.h"
#include "ui/shell/PacedCall.h"
#include "ui/shell/WindowHandle.h"
#include "ui/views/MotionRegionDrawing.h"
#include "ui/views/TitleBarLayout.h"
#include "ui/views/ViewZoom.h"
#include "video/CameraFeed.h"

class CCameraWindow;
class MessageWindow;
class QPainter;

constexpr int32_t kCameraControlId = 1122;
constexpr int32_t kTitleBarHeight = 20;
constexpr uint32_t kTitleBarSelectedColour = 0xCF5469;   // 0x00BBGGRR
constexpr uint32_t kTitleBarColour = 0xFFAB8E;
constexpr uint32_t kAudioBacklogSleepMs = 20;
// The view's own messages: repaint now (sent from the playback thread); a picture was left
// unshown (sent from the thread that decodes).
constexpr uint32_t WM_VIEW_REPAINT = WM_USER + 20;
constexpr uint32_t WM_VIEW_UNSHOWN = WM_USER + 21;

// How the event text is drawn over the picture.
struct OverlayStyle {
    uint32_t textColour = 0xFFFFFF;
    int32_t backgroundColour = -1;   // none: transparent
    int32_t xOffset = 5;
    int32_t yOffset = 20;
    QFont font;
};

class CCamera : public QWidget, public ChannelListener {
    Q_OBJECT

public:
    explicit CCamera(QWidget* parent = nullptr);
    ~CCamera() override;

    // Window creation and destruction: the channel view's frame buffer, decoder and queue of
    // packets waiting for the decode pool live with the window.
    // Create gives 0, or -1 when the frame buffer could not be had (the view then stays empty).
    int32_t CreateViewWindow(CCameraWindow* parentGrid);
    void DestroyViewWindow();
    bool HasWindow() const { return hasWindow; }
    // Whether the view's cell shows one of the recording's cameras (the grid's first cameraCount).
    bool HasCamera() const;
    // The title bar as it is drawn now: the camera's name, the caption time and their places.
    TitleBarLayout TitleBar();

    // The channel view's packet hand-off, with the camera as `context`.
    static void OnChannelPacket(void* context, int32_t message, const uint8_t* packet, uint32_t length);

    // The grid's reset on stop: no picture, caption or overlay; repainted.
    void Reset();

    // Repaint request from any thread; requests made before the repaint coalesce, and the view
    // repaints at most once a refresh of its screen however fast its pictures come.
    void RequestRepaint();

    // ChannelListener: what the channel view asks of its window.
    FeedSettings PictureSettings() override { return CurrentFeedSettings(); }
    void Repaint() override { RequestRepaint(); }
    void PictureTaken(int32_t result) override;
    void PlayAudio(const uint8_t* packet, uint32_t length, const Event* playbackStop) override;
    void ReportPosition(int32_t record) override;

    // The SnapShot button on this view: proposes a name, asks for the path and saves. Returns 0.
    // With `zoomedRegion`, "Save zoomed region…": the part of the frame the zoom shows.
    int32_t Snapshot(bool zoomedRegion = false);
    // Saves the frame (or with `zoomedRegion` the part the zoom shows, in the frame's own pixels)
    // with its caption at `snapshotPath`: JPEG for JPEG channels, else BMP. Returns 0; failures
    // are told to the user.
    int32_t SaveSnapshot(bool zoomedRegion = false);

    // Digital zoom, on the user-interface thread: the wheel zooms around the pointer, a drag pans,
    // these zoom around the centre (by `step`, 1.25 a notch) and back to the whole picture. None
    // of them touches playback.
    // A change of zoom tells the grid, whose zoomed view decodes first.
    void ZoomBy(double step);
    void ResetZoom();
    const ViewZoom& Zoom() const { return zoom; }

    // Rectangles drawn for a motion search: while active, a left drag draws one.
    MotionRegionDrawing regionDrawing;
    // Where the picture stands in the view now, for mapping the view's points to its pixels.
    PicturePlaceInView PlaceInView();

    // The channel's feed, decode queue and step target; `feed` and `dimmed` are its.
    ChannelView channel;
    CameraFeed& feed = channel.feed;
    std::atomic<bool>& dimmed = channel.dimmed;
    std::atomic<int32_t> areaWidth{0};    // set by painting, read by the thread that decodes
    std::atomic<int32_t> areaHeight{0};
    // Its screen's pictures a second, read by the thread that decodes (FeedSettings::shownPerSecond).
    std::atomic<uint32_t> screenRate{0};
    std::atomic<int32_t> selected{0};
    std::string snapshotPath;
    std::string title;
    int16_t viewIndex = 0;
    CCameraWindow* grid = nullptr;
    QRect imageRect;
    OverlayStyle overlay;
    uint32_t overlaySourceMask = 1;
    QRect clientRect;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The tooltip names the camera and its address, also where the bar has no room for the name.
    bool event(QEvent* event) override;

private:
    FeedSettings CurrentFeedSettings() const;
    // The screen's rate, for the decoding thread and the repaint's pace; user-interface thread.
    void FollowScreenRate();
    void DrawFrame(QPainter& painter);
    // The visible rectangle of the frame, in the frame's own pixels, over the picture's place.
    void DrawZoomedFrame(QPainter& painter, int frameWidth, int frameHeight);
    // While zoomed: the whole picture, small, in a corner, with the visible rectangle on it.
    void DrawZoomOverview(QPainter& painter);
    // The frame's pixels the zoom shows, whole pixels, in the frame's own row order. Under the
    // feed's lock.
    void CopyVisiblePixels(const DecodedFrame& frame, std::vector<uint8_t>* pixels, uint32_t* width,
                           uint32_t* height) const;
    void DrawTitleBar(QPainter& painter);
    void ZoomChanged();
    void DrawOverlayText(QPainter& painter);
    // The picture the screen's cap left unshown, once its period is over and no newer one came:
    // else it would stay unshown while playback waits (a gap, a slow pace) with no pause to show it.
    void ShowUnshownPicture();

    bool hasWindow = false;
    std::atomic<bool> repaintPending{false};
    MessageWindow* repaintWindow = nullptr;   // a child of the view
    PacedCall repaintPace;
    std::atomic<bool> unshownPending{false};
    QTimer unshownTimer;
    ViewZoom zoom;
    // A left press: where, and whether it has moved far enough to be a drag (which pans) rather
    // than a click (which selects the view).
    bool leftPressed = false;
    bool dragging = false;
    QPoint pressAt;
    QPoint dragAt;
};
