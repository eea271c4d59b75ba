// kvrtool storyboard on an hour of one D1 H.264 camera (busy pictures, a key frame a second):
// a sheet of 100 pictures 160 pixels wide, as PNG and as JPEG, the whole command timed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRecording.h"
#include "bench/BenchTiming.h"
#include "video/TestPattern.h"

namespace {

constexpr uint32_t kWidth = 704;
constexpr uint32_t kHeight = 576;
constexpr uint32_t kFps = 25;
constexpr uint32_t kSeconds = 3600;

// An hour of one camera: ten seconds of one stream, over and over.
void WriteCamera(const std::string& media)
{
    WriteRepeatedCameras(media, kWidth, kHeight, kFps, kSeconds, 1,
                         [](uint8_t* bgr, uint32_t width, uint32_t height, uint32_t frame) {
                             DrawTestPattern(bgr, width, height, frame, 3);
                         });
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string directory = BenchDirectory(argc, argv);
    const std::string media = directory + "/storyboard-hour.kvr";
    WriteCamera(media);
    for (const char* ending : {"png", "jpg"}) {
        const std::string out = directory + "/storyboard." + ending;
        const std::string command = std::string(KVRTOOL_PATH) + " storyboard '" + media +
                                    "' --channel 0 --tiles 100 --width 160 --out '" + out + "' > /dev/null";
        const double seconds = BestSeconds("storyboard", [&] { return system(command.c_str()) == 0; });
        printf("kvrtool storyboard, 100 tiles 160 px wide over 1 h of one D1 H.264 camera, %s: %.2f s (target 2 s)\n",
               ending, seconds);
        remove(out.c_str());
    }
    remove(media.c_str());
    remove((directory + "/storyboard-hour.idx").c_str());
    return 0;
}
