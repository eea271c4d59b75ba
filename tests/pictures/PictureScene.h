// Recordings whose every picture is two flat colours, its upper half and its lower half, each
// picture's own: which picture a small picture was made from shows in its colours, and whether it
// stands upright.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pictures/KeyFramePictures.h"
#include "pictures/SmallPicture.h"
#include "video/VideoCodecId.h"

struct PictureScene {
    VideoCodecId codec = kVideoCodecH264;
    int32_t width = 320;
    int32_t height = 240;
    int32_t fps = 5;
    int32_t keyInterval = 5;   // stream codecs: a key frame a second; every JPEG picture is one
    int32_t pictures = 20;
    int32_t startMs = 0;       // the first picture's time after 2026-03-04 05:00:00
    int32_t firstColour = 0;   // colours numbered on from here: recordings of a set apart
    int32_t skipped = 0;       // pictures coded first and left out: the recording starts inside a group
    uint16_t channel = 1;      // of unit 0: channel number channel - 1
};

// What was written of one picture.
struct ScenePicture {
    int32_t record = 0;
    int64_t time = 0;            // caption hundredths
    bool key = false;
    int32_t colour = 0;
    int64_t payloadOffset = 0;   // in the media file
    int32_t payloadLength = 0;
};

// Writes the scene's recording pair; false when it cannot be encoded or written.
bool WritePictureScene(const std::string& media, const std::string& index, const PictureScene& scene,
                       std::vector<ScenePicture>* written);

// Colour `colour`'s upper and lower halves (blue, green, red).
void SceneColours(int32_t colour, uint8_t upper[3], uint8_t lower[3]);

// The caption time of `ms` after the scenes' start of time.
int64_t PictureSceneTime(int32_t ms);

// An opener of the pair.
PictureReaderOpener PairOpener(const std::string& media, const std::string& index);

// The largest difference of any component between the mean of the picture's upper (lower) half,
// a margin left out around the middle, and colour `colour`'s.
int32_t UpperDifference(const SmallPicture& picture, int32_t colour);
int32_t LowerDifference(const SmallPicture& picture, int32_t colour);

// Fills `length` bytes at `offset` of the file with `value`; false when it cannot.
bool OverwriteBytes(const std::string& path, int64_t offset, int32_t length, uint8_t value);
