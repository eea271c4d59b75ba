// Motion analysis of JPEG pictures from outside: a run of length-prefixed packets, each decoded
// as luma at a reduced size by the decompressor's scaling, reduced to the motion samples and
// compared with the picture before, as the index's build does with a camera's packets.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "motion/MotionGrid.h"
#include "video/JpegDecoder.h"

namespace {

JpegDecoder* gDecoder = nullptr;
std::vector<uint8_t> gGray(2048 * 1536);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gDecoder == nullptr) {
        gDecoder = CreateJpegDecoder();
        FUZZ_CHECK(gDecoder != nullptr);
    }
    FuzzInput input(data, size);
    MotionLuma before;
    bool any = false;
    while (input.Remaining() > 0) {
        const std::vector<uint8_t> packet = input.Chunk();
        int32_t fullWidth = 0;
        int32_t fullHeight = 0;
        int32_t width = 0;
        int32_t height = 0;
        if (ReadJpegGrayScaled(gDecoder, packet.data(), static_cast<uint32_t>(packet.size()), kMotionLumaWidth * 2,
                               kMotionLumaHeight * 2, gGray.data(), gGray.size(), &fullWidth, &fullHeight, &width,
                               &height) != 0) {
            continue;
        }
        FUZZ_CHECK(width > 0 && height > 0 && width <= fullWidth && height <= fullHeight);
        FUZZ_CHECK(static_cast<size_t>(width) * static_cast<size_t>(height) <= gGray.size());
        MotionLuma luma;
        if (ReduceLuma(gGray.data(), width, height, width, &luma) != 0) {
            continue;
        }
        uint8_t cells[kMotionCells];
        if (any) {
            CellChanges(before, luma, cells);
        }
        before = luma;
        any = true;
    }
    return 0;
}
