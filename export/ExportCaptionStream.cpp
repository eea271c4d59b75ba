#include "export/ExportCaptionStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The units of an MP4 video track whose times are given in milliseconds: the writer doubles a
// timescale until it reaches 10000.
constexpr int kMp4VideoTimescale = 16000;

// A timed-text sample holds at most this many bytes of text after its 16-bit length.
constexpr size_t kTimedTextCapacity = 0xFFFF;

// The 3GPP timed text sample description after its box header: text centred at the foot, no
// background, one style (font 1, 18 pixels, opaque white) and a font table naming font 1.
std::vector<uint8_t> TimedTextDescription()
{
    static const char kFont[] = "Sans-Serif";
    std::vector<uint8_t> bytes = {
        0, 0, 0, 0,                  // display flags
        1, 0xFF,                     // horizontal: centre; vertical: bottom
        0, 0, 0, 0,                  // background colour, transparent
        0, 0, 0, 0, 0, 0, 0, 0,      // default text box: the whole track
        0, 0, 0, 0, 0, 1, 0, 18,     // style: characters 0 to 0, font 1, plain, 18 pixels
        0xFF, 0xFF, 0xFF, 0xFF,      // text colour
    };
    const auto fontLength = static_cast<uint8_t>(sizeof kFont - 1);
    const uint32_t tableSize = 4 + 4 + 2 + 2 + 1 + fontLength;
    const uint8_t table[] = {static_cast<uint8_t>(tableSize >> 24), static_cast<uint8_t>(tableSize >> 16),
                             static_cast<uint8_t>(tableSize >> 8), static_cast<uint8_t>(tableSize),
                             'f', 't', 'a', 'b', 0, 1, 0, 1, fontLength};
    bytes.insert(bytes.end(), std::begin(table), std::end(table));
    bytes.insert(bytes.end(), kFont, kFont + fontLength);
    return bytes;
}

// The text cut to `capacity` bytes, never inside a UTF-8 sequence.
size_t CutLength(const std::string& text, size_t capacity)
{
    size_t length = std::min(text.size(), capacity);
    while (length < text.size() && length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

}  // namespace

int32_t ExportCaptionStream::Add(AVFormatContext* file, bool inMp4, const std::string& name, std::string* message)
{
    format = file;
    mp4 = inMp4;
    stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr) {
        *message = "the container writer cannot be made";
        return -1;
    }
    // The MP4 writer puts an empty sample in a text track wherever its last cue ends before a
    // packet of any track, comparing the numbers in each track's own units: the text track takes
    // the units the writer gives video tracks of milliseconds, so that cues that follow one
    // another stay one sample each.
    stream->time_base = mp4 ? AVRational{1, kMp4VideoTimescale} : AVRational{1, 1000};
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_SUBTITLE;
    parameters->codec_id = mp4 ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_SUBRIP;
    if (mp4) {
        const std::vector<uint8_t> description = TimedTextDescription();
        parameters->extradata = static_cast<uint8_t*>(av_mallocz(description.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (parameters->extradata == nullptr) {
            *message = "not enough memory for the caption track";
            return -1;
        }
        memcpy(parameters->extradata, description.data(), description.size());
        parameters->extradata_size = static_cast<int>(description.size());
        av_dict_set(&stream->metadata, "handler_name", name.c_str(), 0);
    }
    av_dict_set(&stream->metadata, "title", name.c_str(), 0);
    return 0;
}

int32_t ExportCaptionStream::WriteHeld(int64_t duration)
{
    if (held == nullptr) {
        return 0;
    }
    held->duration = std::max<int64_t>(duration, 1);
    const int32_t result = WriteMuxerPacket(format, stream, held.get(), heldMs);
    held.reset();
    return result;
}

int32_t ExportCaptionStream::Write(const std::string& text, int64_t ms)
{
    if (held != nullptr && WriteHeld(ms - heldMs) != 0) {
        return -1;
    }
    if (mp4) {
        // A timed-text sample: the text's length, big-endian, then the text.
        const size_t length = CutLength(text, kTimedTextCapacity);
        std::vector<uint8_t> sample(2 + length);
        sample[0] = static_cast<uint8_t>(length >> 8);
        sample[1] = static_cast<uint8_t>(length);
        memcpy(sample.data() + 2, text.data(), length);
        held.reset(MuxerPacketOf(sample.data(), static_cast<int32_t>(sample.size())));
    } else {
        held.reset(MuxerPacketOf(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size())));
    }
    if (held == nullptr) {
        return -1;
    }
    held->flags |= AV_PKT_FLAG_KEY;
    heldMs = ms;
    return 0;
}

int32_t ExportCaptionStream::Flush(int64_t lastMs)
{
    return WriteHeld(lastMs);
}
