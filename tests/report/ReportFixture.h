// A case over a set of two cameras written by the test, each picture two flat colours of its own
// (PictureScene), with bookmarks whose pictures show which frame they were made from; and a report
// read back: its pictures, the hashes it prints, and the files beside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "case/CaseFile.h"
#include "recording/RecordingSet.h"
#include "tests/pictures/PictureScene.h"
#include "tests/support/TempDir.h"

// A picture read back from PNG bytes: 4 bytes a pixel (blue, green, red, unused), top row first.
struct PngPixels {
    int32_t width = 0;   // 0: not a PNG Cairo reads
    int32_t height = 0;
    std::vector<uint8_t> bgra;
};
PngPixels DecodePng(const std::vector<uint8_t>& bytes);

// What a report says of one picture.
struct PrintedPicture {
    std::vector<uint8_t> png;   // the embedded bytes
    std::string sha256;         // printed beside it
    std::string file;           // the copy it names, relative to the report's folder
};

// The embedded pictures of an HTML report, in order; the (path, SHA-256) pairs of its tables.
std::vector<PrintedPicture> PrintedPictures(const std::string& html);
std::vector<std::pair<std::string, std::string>> PrintedFiles(const std::string& html);

// The names in a folder, sorted ("." and ".." left out).
std::vector<std::string> FolderNames(const std::string& folder);

class ReportCase : public testing::Test {
protected:
    void SetUp() override;

    // The colour of the camera's last picture at or before `time` (-1: none).
    int32_t ColourAt(uint16_t channel, int64_t time) const;
    // Whether `picture` is the frame of `colour` with a caption band under it.
    void ExpectFrame(const PngPixels& picture, int32_t colour) const;

    TempDir dir;
    std::string casePath = dir.File("north-gate.kvrcase");
    PictureScene first;    // Camera 1
    PictureScene second;   // Camera 3
    std::vector<ScenePicture> firstPictures;
    std::vector<ScenePicture> secondPictures;
    RecordingSet set;
    CaseFile file;
    std::vector<CaseBookmark> bookmarks;   // as added, ids set
};
