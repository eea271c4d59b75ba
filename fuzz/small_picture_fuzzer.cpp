// A small picture read back from the cache, whose bytes may be anything: it is taken whole or
// refused whole, and one taken has the pixels its size says and is kept again as it was read.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "pictures/PictureCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SmallPicture picture;
    if (!DecodeSmallPicture(data, size, &picture)) {
        FUZZ_CHECK(picture.bgra.empty() && picture.width == 0 && picture.height == 0);
        return 0;
    }
    FUZZ_CHECK(picture.width >= kSmallPictureLeastWidth && picture.width <= kSmallPictureMostWidth);
    FUZZ_CHECK(picture.height >= 1);
    FUZZ_CHECK(picture.bgra.size() == static_cast<size_t>(picture.width) * picture.height * 4);
    for (size_t at = 3; at < picture.bgra.size(); at += 4) {
        FUZZ_CHECK(picture.bgra[at] == 255);
    }
    std::vector<uint8_t> again;
    EncodeSmallPicture(picture, &again);
    SmallPicture back;
    FUZZ_CHECK(DecodeSmallPicture(again.data(), again.size(), &back));
    FUZZ_CHECK(back.width == picture.width && back.height == picture.height);
    FUZZ_CHECK(back.channel == picture.channel && back.record == picture.record && back.time == picture.time);
    return 0;
}
