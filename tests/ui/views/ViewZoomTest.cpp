// A camera view's digital zoom: the recording's own pixels under the pointer at every zoom, pans
// held at the picture's edges, the zoomed region saved pixel for pixel, the zoom kept when the
// picture's size changes, and a click that still selects where a drag does not.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/ui/ViewTestSupport.h"
#include "tests/video/VideoFixtures.h"
#include "ui/views/SnapshotImage.h"
#include "ui/views/ViewZoom.h"
#include "video/SnapshotBmp.h"
#include "video/SnapshotJpeg.h"

namespace {

void Wheel(QWidget* widget, const QPointF& at, int notches)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

void Move(QWidget* widget, const QPoint& to)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The frame's pixel at column x, row y counted from the top, whatever order its rows are stored in.
QColor FramePixel(const CCamera* view, int x, int y)
{
    const DecodedFrame& frame = view->feed.Frame();
    const bool topDown = frame.codec != kVideoCodecJpeg;
    const int row = topDown ? y : static_cast<int>(frame.height) - 1 - y;
    const uint8_t* bgr = frame.pixels + (static_cast<size_t>(row) * frame.width + x) * 3;
    return QColor(bgr[2], bgr[1], bgr[0]);
}

class ViewZoomTest : public testing::Test {
protected:
    CCamera* SingleView(int width, int height, bool naturalSize)
    {
        dialog.resize(width, height);
        dialog.grid.setGeometry(0, 0, width, height);
        dialog.grid.CreateViews(1);
        dialog.grid.SetOriginalSize(naturalSize ? 1 : 0);
        dialog.show();
        QApplication::processEvents();
        return dialog.grid.View(0);
    }
    std::vector<uint8_t> PictureOf(VideoCodecId codec, uint32_t width, uint32_t height)
    {
        if (codec == kVideoCodecJpeg) {
            PacketSpec spec;
            return JpegPacketWith(spec, width, height);
        }
        return StreamPacketsOf(codec, width, height, 1, 5)[0];
    }

    TestDialog dialog;
};

}  // namespace

TEST(ViewZoom, StepsStayWithinOneToEightAndKeepThePointUnderThePointer)
{
    ViewZoom zoom;
    for (int notch = 0; notch < 20; ++notch) {
        ZoomViewAround(zoom, 0.3, 0.7, kZoomStep);
    }
    EXPECT_EQ(zoom.factor, kZoomMax);
    for (int notch = 0; notch < 20; ++notch) {
        ZoomViewAround(zoom, 0.3, 0.7, 1.0 / kZoomStep);
    }
    EXPECT_FALSE(IsZoomed(zoom));
    EXPECT_EQ(zoom.left, 0.0);

    // A 704 x 480 picture at 4x: a 176 x 120 region of it.
    ZoomViewAround(zoom, 0.5, 0.5, 4.0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    VisiblePixels(zoom, 704, 480, &x, &y, &w, &h);
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(x, 264);
    EXPECT_EQ(y, 180);
    // Each edge holds a pan.
    PanView(zoom, -10.0, 0.0);
    EXPECT_EQ(zoom.left, 0.0);
    PanView(zoom, 10.0, 0.0);
    EXPECT_DOUBLE_EQ(zoom.left, 0.75);
    PanView(zoom, 0.0, -10.0);
    EXPECT_EQ(zoom.top, 0.0);
    PanView(zoom, 0.0, 10.0);
    EXPECT_DOUBLE_EQ(zoom.top, 0.75);
}

// Zoomed around a point, that point's own pixel is painted under the pointer: stream and JPEG
// frames, at their natural size and stretched, at 2x and 8x.
TEST_F(ViewZoomTest, ThePixelUnderThePointerIsThePicturesOwn)
{
    struct Case {
        VideoCodecId codec;
        bool naturalSize;
    };
    for (const Case& c : {Case{kVideoCodecH264, true}, Case{kVideoCodecJpeg, true}, Case{kVideoCodecMpeg4, false}}) {
        CCamera* view = SingleView(720, 520, c.naturalSize);
        TestDialog::Deliver(view, PictureOf(c.codec, 704, 480));
        Grab(view);
        for (const int notches : {3, 9}) {   // about 2x, then the most, 8x
            view->ResetZoom();
            Grab(view);
            const QRect place = view->imageRect;
            // The middle of picture pixel (300, 200), wherever the view draws it.
            const double px = 300.5;
            const double py = 200.5;
            const QPointF pointer(place.x() + px * place.width() / 704.0, place.y() + py * place.height() / 480.0);
            Wheel(view, pointer, notches);
            EXPECT_GT(view->Zoom().factor, 1.9);
            const QImage painted = Grab(view);
            const QColor under = PixelAt(painted, static_cast<int>(pointer.x()), static_cast<int>(pointer.y()));
            EXPECT_EQ(under, FramePixel(view, 300, 200))
                << "codec " << c.codec << " natural " << c.naturalSize << " notches " << notches;
        }
        view->ResetZoom();
    }
}

// The region saved is the frame's own pixels the zoom shows, with the caption band on top, as
// the whole-frame snapshot makes it.
TEST_F(ViewZoomTest, SavedRegionIsTheCropOfTheFrame)
{
    TempDir out;
    for (const VideoCodecId codec : {kVideoCodecH264, kVideoCodecJpeg}) {
        CCamera* view = SingleView(720, 520, true);
        TestDialog::Deliver(view, PictureOf(codec, 704, 480));
        Grab(view);
        view->ResetZoom();
        Wheel(view, QPointF(view->imageRect.x() + 100, view->imageRect.y() + 400), 7);   // about 4.8x
        view->ZoomBy(4.0 / view->Zoom().factor);   // exactly 4x, around the middle of what shows
        ASSERT_DOUBLE_EQ(view->Zoom().factor, 4.0);
        int32_t x = 0, y = 0, w = 0, h = 0;
        VisiblePixels(view->Zoom(), 704, 480, &x, &y, &w, &h);
        ASSERT_EQ(w, 176);
        ASSERT_EQ(h, 120);
        // The crop in the frame's own row order: a JPEG frame stores its bottom row first.
        const bool topDown = codec != kVideoCodecJpeg;
        std::vector<uint8_t> crop;
        for (int32_t row = 0; row < h; ++row) {
            const int32_t frameRow = topDown ? y + row : 480 - y - h + row;
            const uint8_t* from = view->feed.Frame().pixels + (static_cast<size_t>(frameRow) * 704 + x) * 3;
            crop.insert(crop.end(), from, from + static_cast<size_t>(w) * 3);
        }
        std::vector<uint8_t> image;
        ASSERT_EQ(RenderSnapshotImage(crop.data(), 176, 120, codec, view->feed.Caption(), &image), 0);
        std::vector<uint8_t> expected;
        if (topDown) {
            expected.resize(static_cast<size_t>(BmpFileSize(176, 120)));
            ASSERT_GT(BuildBmpFile(expected.data(), static_cast<uint32_t>(expected.size()), image.data(), 176, 120), 0);
        } else {
            expected.resize(kSnapshotJpegCapacity);
            const int32_t length = EncodeJpeg(expected.data(), image.data(), 176, 120);
            ASSERT_GT(length, 0);
            expected.resize(static_cast<size_t>(length));
        }

        view->snapshotPath = out.File(topDown ? "region.bmp" : "region.jpg");
        view->SaveSnapshot(true);
        std::ifstream file(view->snapshotPath, std::ios::binary);
        const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(saved, expected) << codec;
    }
}

// A picture of another size keeps the same part of it in view.
TEST_F(ViewZoomTest, APictureOfAnotherSizeKeepsTheRelativeRectangle)
{
    CCamera* view = SingleView(720, 520, true);
    TestDialog::Deliver(view, PictureOf(kVideoCodecH264, 704, 480));
    Grab(view);
    Wheel(view, QPointF(view->imageRect.x() + 500, view->imageRect.y() + 100), 6);
    const ViewZoom before = view->Zoom();
    const ZoomRegion large = VisibleRegion(before, 704, 480);
    TestDialog::Deliver(view, PictureOf(kVideoCodecH264, 352, 240));
    const QImage painted = Grab(view);
    EXPECT_EQ(view->Zoom().factor, before.factor);
    const ZoomRegion small = VisibleRegion(view->Zoom(), 352, 240);
    EXPECT_DOUBLE_EQ(small.x * 2, large.x);
    EXPECT_DOUBLE_EQ(small.y * 2, large.y);
    // The top-left pixel painted is the new picture's pixel at the region's corner (sampled at
    // the middle of the screen pixel).
    const int cornerX = static_cast<int>(small.x + 0.5 * small.width / view->imageRect.width());
    const int cornerY = static_cast<int>(small.y + 0.5 * small.height / view->imageRect.height());
    EXPECT_EQ(PixelAt(painted, view->imageRect.x(), view->imageRect.y()), FramePixel(view, cornerX, cornerY));
}

// A click selects the view as it always did; a drag pans a zoomed view and selects nothing.
TEST_F(ViewZoomTest, AClickSelectsADragPans)
{
    dialog.resize(800, 600);
    dialog.grid.setGeometry(0, 0, 800, 600);
    dialog.grid.CreateViews(4);
    dialog.show();
    QApplication::processEvents();
    CCamera* view = dialog.grid.View(1);
    TestDialog::Deliver(view, PictureOf(kVideoCodecH264, 704, 480));
    Grab(view);
    const QPoint middle = view->imageRect.center();
    Wheel(view, middle, 6);
    const ViewZoom zoomed = view->Zoom();

    dialog.grid.SelectView(0);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, middle);
    Move(view, middle + QPoint(30, 20));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, middle + QPoint(30, 20));
    EXPECT_EQ(dialog.grid.selectedIndex, 0);
    EXPECT_LT(view->Zoom().left, zoomed.left);   // dragged right: more of the left in view
    EXPECT_LT(view->Zoom().top, zoomed.top);
    EXPECT_EQ(view->Zoom().factor, zoomed.factor);

    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(dialog.grid.selectedIndex, 1);
}
