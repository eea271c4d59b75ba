/*
 * Makes small BGRA pictures of key frames. Open builds a State (reader, record times, packet
 * buffer, JPEG decoder, frame buffer, one stream decoder per channel); Close, the destructor or a
 * new Open drops it, and a failed Open leaves the object closed. FindKeyFrame turns a time into a
 * record through the record times and then a key-frame search of one channel. Make reads that
 * record's packet, checks that it is a key frame of the record's camera and decodes it by codec;
 * MakeAt runs the two in turn. Stream decoders live from call to call, so each camera's decoder is
 * reused.
 */
#include "pictures/KeyFramePictures.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "pictures/BgraAreaScaler.h"
#include "recording/CaptionText.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordTimes.h"
#include "recording/RecordWalk.h"
#include "video/DecodedFrame.h"
#include "video/FrameDecoder.h"
#include "video/JpegDecoder.h"
#include "video/PlanarPicture.h"

namespace {

// One camera's stream decoder, kept from picture to picture.
struct CameraDecoder {
    int32_t channel = -1;
    FrameDecoder* decoder = nullptr;
};

// The proportions a view shows a picture of this decoded size at: the sizes it halves in width or
// doubles in height (FrameAdjustments) keep theirs here too.
void ShownProportions(int32_t width, int32_t height, int32_t* shownWidth, int32_t* shownHeight)
{
    *shownWidth = width;
    *shownHeight = height;
    // 352 x 112 or 144 is shown half as wide; 704 x 240 or 288 twice as tall. For 704 x 240, shown
    // as 704 x 480, a width of 160 gives a height of 109.
    if (width == 352 && (height == 112 || height == 144)) {
        *shownWidth = width / 2;
    } else if (width == 704 && (height == 240 || height == 288)) {
        *shownHeight = height * 2;
    }
}

// The small picture's height for a picture decoded at `width` x `height`; 0 when it would not fit
// a frame buffer.
int32_t SmallHeight(int32_t smallWidth, int32_t width, int32_t height)
{
    int32_t shownWidth = 0;
    int32_t shownHeight = 0;
    ShownProportions(width, height, &shownWidth, &shownHeight);
    const int32_t smallHeight = ProportionalHeight(smallWidth, shownWidth, shownHeight);
    return ShownSizeFits(static_cast<uint32_t>(smallWidth), static_cast<uint32_t>(smallHeight)) ? smallHeight : 0;
}

}  // namespace

// Owns every buffer and decoder; its destructor also runs when a failing Open drops a half-made
// State.
struct KeyFramePictures::State {
    MediaFileMng reader;
    RecordTimes times;
    // Decoded pictures: a stream's converted to the small size, a JPEG's at its reduced size.
    DecodedFrame frame;
    uint8_t* packet = nullptr;   // kMediaReadCapacity bytes
    JpegDecoder* jpeg = nullptr;
    std::vector<CameraDecoder> cameras;

    ~State()
    {
        for (CameraDecoder& camera : cameras) {
            DestroyFrameDecoder(camera.decoder);
        }
        FreeJpegDecoder(jpeg);
        delete[] packet;
        FreeFramePixels(&frame);
    }

    // The stream decoder of `channel`, made at its first picture; null when memory is short.
    FrameDecoder* DecoderOf(int32_t channel)
    {
        // Looked up by channel number, so each channel has one decoder.
        for (const CameraDecoder& camera : cameras) {
            if (camera.channel == channel) {
                return camera.decoder;
            }
        }
        // A failure is not recorded, so a later call tries again.
        FrameDecoder* decoder = CreateFrameDecoder();
        if (decoder != nullptr) {
            cameras.push_back(CameraDecoder{channel, decoder});
        }
        return decoder;
    }

    int32_t MakeFromStream(const uint8_t* coded, int32_t length, int32_t channel, int32_t width,
                           SmallPicture* picture)
    {
        FrameDecoder* decoder = DecoderOf(channel);
        if (decoder == nullptr) {
            return kPictureNoMemory;
        }
        // A picture comes out of the decode of its own packet: none means the key frame is damaged.
        const uint64_t before = StreamPicturesDecoded(decoder);
        if (DecodeVideoPacket(coded, static_cast<uint32_t>(length), decoder, &frame, false) != kDecodeOk ||
            StreamPicturesDecoded(decoder) == before) {
            return kPictureDamaged;
        }
        const PlanarPicture planes = DecodedPlanes(decoder);
        // The height comes from the size the decoder produced, not from anything in the record.
        const int32_t height = SmallHeight(width, planes.width, planes.height);
        if (height == 0 ||
            ConvertDecodedPicture(decoder, static_cast<uint32_t>(width), static_cast<uint32_t>(height), &frame) != 0) {
            return kPictureDamaged;
        }
        // Copied from the frame, which the conversion filled at exactly width x height.
        return Keep(frame.pixels, width, height, picture);
    }

    int32_t MakeFromJpeg(const uint8_t* coded, int32_t length, int32_t width, SmallPicture* picture)
    {
        int32_t fullWidth = 0;
        int32_t fullHeight = 0;
        // The full size is read first, since the small height comes from it.
        if (ReadJpegSize(jpeg, coded, static_cast<uint32_t>(length), &fullWidth, &fullHeight) != 0) {
            return kPictureDamaged;
        }
        const int32_t height = SmallHeight(width, fullWidth, fullHeight);
        if (height == 0) {
            return kPictureDamaged;
        }
        // Decoded at no less than the small size in each direction of its own pixels.
        int32_t shownWidth = 0;
        int32_t shownHeight = 0;
        ShownProportions(fullWidth, fullHeight, &shownWidth, &shownHeight);
        // The smallest decoded size, rounded up, that scaling down to the small size never has to
        // enlarge: small width 160 of a 352 x 144 picture shown 176 wide gives 320, two decoded
        // pixels for each shown one.
        const auto least = [](int32_t small, int32_t full, int32_t shown) {
            return static_cast<int32_t>((static_cast<int64_t>(small) * full + shown - 1) / shown);
        };
        int32_t decodedWidth = 0;
        int32_t decodedHeight = 0;
        // The call overwrites fullWidth and fullHeight and reports the size it decoded at, which
        // the scaling below starts from.
        if (ReadJpegColourScaled(jpeg, coded, static_cast<uint32_t>(length), least(width, fullWidth, shownWidth),
                                 least(height, fullHeight, shownHeight), frame.pixels, kFramePixelCapacity,
                                 &fullWidth, &fullHeight, &decodedWidth, &decodedHeight) != 0) {
            return kPictureDamaged;
        }
        if (!Reserve(width, height, picture)) {
            return kPictureNoMemory;
        }
        // This also brings halved or doubled sizes to their shown proportions.
        ScaleBgraArea(frame.pixels, decodedWidth, decodedHeight, static_cast<size_t>(decodedWidth) * 4,
                      picture->bgra.data(), width, height);
        picture->width = width;
        picture->height = height;
        return kPictureOk;
    }

    // The picture's pixels, room made for them without throwing.
    static bool Reserve(int32_t width, int32_t height, SmallPicture* picture)
    {
        // Resize can throw std::bad_alloc; it is caught so that memory shortage comes back as a
        // code.
        try {
            picture->bgra.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    static int32_t Keep(const uint8_t* bgra, int32_t width, int32_t height, SmallPicture* picture)
    {
        if (!Reserve(width, height, picture)) {
            return kPictureNoMemory;
        }
        memcpy(picture->bgra.data(), bgra, picture->bgra.size());
        // The fourth byte of each pixel is set to 255 whatever the conversion wrote.
        for (size_t at = 3; at < picture->bgra.size(); at += 4) {
            picture->bgra[at] = 255;
        }
        picture->width = width;
        picture->height = height;
        return kPictureOk;
    }
};

KeyFramePictures::KeyFramePictures() = default;

KeyFramePictures::~KeyFramePictures()
{
    Close();
}

int32_t KeyFramePictures::Open(const PictureReaderOpener& open)
{
    Close();
    // State is replaced only once everything has succeeded; each early return drops the half-made
    // State, and the earlier Close has left the object closed.
    std::unique_ptr<State> opened(new (std::nothrow) State);
    if (opened == nullptr) {
        return kPictureNoMemory;
    }
    // The times are read apart from the pictures, over the very recordings the reader opened.
    if (!open || open(opened->reader) != 0 || opened->times.OpenSet(opened->reader.Set()) != 0) {
        return kPictureNotOpen;
    }
    opened->packet = new (std::nothrow) uint8_t[kMediaReadCapacity];
    opened->jpeg = CreateJpegDecoder();
    if (opened->packet == nullptr || opened->jpeg == nullptr || !AllocateFramePixels(&opened->frame)) {
        return kPictureNoMemory;
    }
    // Decoders for all channels are made up front, so memory shortage shows at Open rather than
    // during Make.
    for (int32_t i = 0; i < opened->reader.channelCount; ++i) {
        if (opened->DecoderOf(opened->reader.channels[i]) == nullptr) {
            return kPictureNoMemory;
        }
    }
    state = std::move(opened);
    return kPictureOk;
}

void KeyFramePictures::Close()
{
    state.reset();
}

int32_t KeyFramePictures::FindKeyFrame(int32_t channel, int64_t time, int32_t* record, int64_t* keyTime)
{
    if (state == nullptr) {
        return kPictureNotOpen;
    }
    int32_t position = kTimeNoRecord;
    // kTimeNoRecord marks a time before the first record.
    if (state->times.FindRecordAtOrBefore(time, &position) != 0 || position == kTimeNoRecord) {
        return kPictureNoKeyFrame;
    }
    const bool wanted = true;
    KeyFrameAt key;
    int64_t found = -1;
    // A one-channel search (one channel, one wanted flag, one result); a negative record means no
    // key frame at or before the position. The time returned is the key frame's own record time.
    if (FindKeyFramesAtOrBefore(state->reader, position, &channel, &wanted, 1, &key) != 0 || key.record < 0 ||
        RecordWallClock(state->reader, key.record, &found) != 0) {
        return kPictureNoKeyFrame;
    }
    *record = key.record;
    *keyTime = found;
    return kPictureOk;
}

int32_t KeyFramePictures::Make(int32_t record, int32_t width, SmallPicture* picture)
{
    *picture = SmallPicture{};
    if (state == nullptr) {
        return kPictureNotOpen;
    }
    // Widths are checked before anything is read.
    if (width < kSmallPictureLeastWidth || width > kSmallPictureMostWidth) {
        return kPictureBadWidth;
    }
    MediaFileMng& reader = state->reader;
    IndexRecord entry{};
    // Bounds and kind are checked before the packet is read.
    if (record < 0 || record >= reader.RecordCount() || reader.ReadRecordAt(record, &entry) != 0 ||
        !IndexKindIsVideo(entry.kind)) {
        return kPictureNoKeyFrame;
    }
    // Read from the part holding the record, at the record's offset. Any length under the header
    // size, including a negative one, fails below.
    const int32_t length = reader.ReadPacketIn(reader.PartOf(record), IndexRecordOffset(entry), state->packet);
    const uint8_t* coded = state->packet;
    // The packet's channel must match the record's, so a packet at a wrong offset is not taken for
    // this camera's picture.
    if (length < kTavHeaderSize || !TavIsVideo(coded) ||
        TavGetChannelNumber(coded) != IndexRecordChannelNumber(entry)) {
        return kPictureDamaged;
    }
    if (!TavIsKeyFrame(coded)) {
        return kPictureNoKeyFrame;
    }
    const int32_t channel = IndexRecordChannelNumber(entry);
    const int64_t time = PacketWallClock(coded);
    // Codecs other than JPEG, MPEG-4 and H.264 remain kPictureDamaged.
    int32_t result = kPictureDamaged;
    if (TavIsJpeg(coded)) {
        result = state->MakeFromJpeg(coded, length, width, picture);
    } else if (TavIsMpeg4(coded) || TavIsH264(coded)) {
        result = state->MakeFromStream(coded, length, channel, width, picture);
    }
    if (result != kPictureOk) {
        *picture = SmallPicture{};
        return result;
    }
    // Channel, record and time are set only after a picture was made, so a failure leaves the
    // picture empty.
    picture->channel = channel;
    picture->record = record;
    picture->time = time;
    return kPictureOk;
}

int32_t KeyFramePictures::MakeAt(int32_t channel, int64_t time, int32_t width, SmallPicture* picture)
{
    *picture = SmallPicture{};
    int32_t record = -1;
    int64_t keyTime = -1;
    const int32_t found = FindKeyFrame(channel, time, &record, &keyTime);
    // A failure to find the key frame is returned as it is, and Make is not run.
    return found != kPictureOk ? found : Make(record, width, picture);
}
