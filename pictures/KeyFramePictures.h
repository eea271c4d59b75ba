// Small pictures of a recording's (or set's) key frames: a reader of its own, a decoder for
// each camera, nothing shared with the views, so it runs beside playback. Stream pictures are
// converted from the decoder's planes straight to the size asked; JPEG pictures are decoded at a
// reduced size by the decompressor's own scaling, then brought to the size asked. Only ever
// reads the recording.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pictures/SmallPicture.h"

class MediaFileMng;

// Opens a reader of the recording or set: 0, or a failure code.
using PictureReaderOpener = std::function<int32_t(MediaFileMng& reader)>;

class KeyFramePictures {
public:
    KeyFramePictures();
    ~KeyFramePictures();
    KeyFramePictures(const KeyFramePictures&) = delete;
    KeyFramePictures& operator=(const KeyFramePictures&) = delete;

    // Opens the reader, then the record times of the recordings it opened, and allocates the
    // decoding buffers. kPictureOk, kPictureNotOpen or kPictureNoMemory.
    int32_t Open(const PictureReaderOpener& open);
    void Close();

    // The key frame of `channel` at or before `time` (caption hundredths): its record and time.
    // A time before the recording finds nothing. kPictureOk, kPictureNoKeyFrame or kPictureNotOpen.
    int32_t FindKeyFrame(int32_t channel, int64_t time, int32_t* record, int64_t* keyTime);
    // Record `record`'s picture (a key frame of its camera) `width` pixels wide, its height
    // keeping the picture's proportions as a view shows it, into `picture` (left empty on a
    // failure). kPictureOk, kPictureDamaged, kPictureBadWidth, kPictureNotOpen, kPictureNoMemory,
    // or kPictureNoKeyFrame when the record is no key frame.
    int32_t Make(int32_t record, int32_t width, SmallPicture* picture);
    // The two together: the key frame at or before `time`, made.
    int32_t MakeAt(int32_t channel, int64_t time, int32_t width, SmallPicture* picture);

private:
    struct State;
    std::unique_ptr<State> state;
};
