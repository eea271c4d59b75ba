#include "ui/views/SnapshotImage.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// "MS Sans Serif" at 8 points on a 96-dot-per-inch surface, in pixels so the picture does not
// depend on the screen it is saved from.
constexpr int kCaptionPixels = 11;

QFont CaptionFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(kCaptionPixels);
    font.setStyleHint(QFont::SansSerif);
    // A crisp caption in exactly the pen colour, as a bitmap font would draw it.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

}  // namespace

CaptionFit LaySnapshotCaption(const std::string& caption, uint32_t width, uint32_t height)
{
    const QSize picture(static_cast<int>(std::min<uint32_t>(width, INT32_MAX)),
                        static_cast<int>(std::min<uint32_t>(height, INT32_MAX)));
    CaptionFit fit = FitCaption(QString::fromStdString(caption), CaptionFont(), picture);
    fit.size = fit.size.boundedTo(picture);
    return fit;
}

int32_t RenderSnapshotImage(const uint8_t* pixels, uint32_t width, uint32_t height, VideoCodecId codec,
                            const std::string& caption, std::vector<uint8_t>* image)
{
    image->clear();
    if (width == 0 || height == 0) {
        return 0;
    }
    if (pixels == nullptr || width > INT32_MAX || height > INT32_MAX) {
        return -1;
    }
    // The surface keeps the frame's own pixel order, so the frame's rows copy straight in and
    // the picture reads straight out; rows are packed in the frame but aligned in the surface.
    QImage surface(static_cast<int>(width), static_cast<int>(height), QImage::Format_BGR888);
    if (surface.isNull()) {
        return -1;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const bool topDown = VideoCodecIsTopDown(codec);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t source = topDown ? y : height - 1 - y;
        std::memcpy(surface.scanLine(static_cast<int>(y)), pixels + source * rowBytes, rowBytes);
    }
    {
        const CaptionFit band = LaySnapshotCaption(caption, width, height);
        QPainter painter(&surface);
        painter.fillRect(QRect(QPoint(0, 0), band.size), Qt::black);
        painter.setFont(band.font);
        painter.setPen(QColor(255, 255, 250));
        painter.drawText(QRect(0, 0, surface.width(), surface.height()), Qt::AlignLeft | Qt::AlignTop, band.text);
    }
    image->resize(rowBytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(image->data() + y * rowBytes, surface.constScanLine(static_cast<int>(height - 1 - y)), rowBytes);
    }
    return 0;
}
