// A small picture of a key frame as Qt draws it: its pixels are the screen's 32-bit ones already.
#pragma once

#include <QImage>

#include "pictures/SmallPicture.h"

// A deep copy; null for an empty or inconsistent picture.
QImage ImageOfSmallPicture(const SmallPicture& picture);
