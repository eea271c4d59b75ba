/*
 * Wraps a small picture's BGRA bytes as a Qt 32-bit image once the buffer size is exactly width ×
 * height × 4.
 */
#include "ui/shell/SmallPictureImage.h"

QImage ImageOfSmallPicture(const SmallPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.bgra.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4) {
        return QImage();
    }
    // copy() detaches the result from picture.bgra, which the wrapping QImage only borrows.
    return QImage(picture.bgra.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGB32).copy();
}
