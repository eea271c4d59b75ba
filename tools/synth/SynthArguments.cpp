/*
 * Parses the values of the synth command's options. Colon-separated stream specs are split into
 * fields, unit and channel are range-checked through ParseIntegerArgument, and codec names are
 * matched without regard to case against small name tables. A WxH size is bounded per side and
 * then checked whole with FrameSizeFits, and a start time in hundredths becomes whole seconds.
 * Each parser returns false on any malformed or out-of-range piece, and it may already have
 * written some outputs by then.
 */
#include "tools/synth/SynthArguments.h"

#include <strings.h>

#include <string>
#include <vector>

#include "audio/AudioCodecId.h"
#include "platform/UtcCalendar.h"
#include "tools/ToolArguments.h"
#include "video/DecodedFrame.h"

namespace {

struct CodecName {
    const char* name;
    int32_t codec;
};

constexpr CodecName kAudioCodecs[] = {{"g711", kAudioCodecG711}, {"g723", kAudioCodecG723}, {"ima", kAudioCodecIma}};
constexpr CodecName kVideoCodecs[] = {{"jpeg", kVideoCodecJpeg}, {"mpeg4", kVideoCodecMpeg4}, {"h264", kVideoCodecH264}};
constexpr int64_t kSmallestSide = 16;
constexpr int64_t kLargestSide = 4096;

template <size_t Count>
bool ParseCodecName(const std::string& name, const CodecName (&names)[Count], int32_t* codec)
{
    for (const CodecName& entry : names) {
        if (strcasecmp(name.c_str(), entry.name) == 0) {
            *codec = entry.codec;
            return true;
        }
    }
    return false;
}

// Always yields at least one field, and separators are not collapsed: "" gives one empty field,
// "1:2:" gives "1", "2" and "", and "1::2" gives three fields, so a stray separator fails the
// callers' count checks.
std::vector<std::string> SplitFields(const char* text, char separator)
{
    std::vector<std::string> fields(1);
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += *c;
        }
    }
    return fields;
}

// The unit and channel from the first two fields of U:C:...
bool ParseUnitChannel(const std::vector<std::string>& fields, uint16_t* unit, uint16_t* channel)
{
    int32_t parsedUnit = 0;
    int32_t parsedChannel = 0;
    if (fields.size() < 2 || !ParseIntegerArgument(fields[0].c_str(), 0, 31, &parsedUnit) ||
        !ParseIntegerArgument(fields[1].c_str(), 1, 4, &parsedChannel)) {
        return false;
    }
    *unit = static_cast<uint16_t>(parsedUnit);
    *channel = static_cast<uint16_t>(parsedChannel);
    return true;
}

}  // namespace

bool ParseAudioStream(const char* text, SynthAudioStream* stream)
{
    const std::vector<std::string> fields = SplitFields(text, ':');
    // Set first because a three-field spec never reaches the track parse below.
    stream->track = 0;
    // The count is checked first so fields[2] and fields[3] are in range; with three fields the
    // track parse is skipped by the short-circuit.
    return (fields.size() == 3 || fields.size() == 4) && ParseUnitChannel(fields, &stream->unit, &stream->channel) &&
           ParseCodecName(fields[2], kAudioCodecs, &stream->codec) &&
           (fields.size() == 3 || ParseIntegerArgument(fields[3].c_str(), 0, 3, &stream->track));
}

bool ParseVideoStream(const char* text, SynthVideoStream* stream)
{
    const std::vector<std::string> fields = SplitFields(text, ':');
    return fields.size() == 3 && ParseUnitChannel(fields, &stream->unit, &stream->channel) &&
           ParseCodecName(fields[2], kVideoCodecs, &stream->codec);
}

bool ParseFrameSize(const char* text, uint32_t* width, uint32_t* height)
{
    const std::vector<std::string> fields = SplitFields(text, 'x');
    int32_t w = 0;
    int32_t h = 0;
    if (fields.size() != 2 || !ParseIntegerArgument(fields[0].c_str(), kSmallestSide, kLargestSide, &w) ||
        !ParseIntegerArgument(fields[1].c_str(), kSmallestSide, kLargestSide, &h) || !FrameSizeFits(w, h)) {
        return false;
    }
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
}

bool StartSeconds(int64_t hundredths, int64_t* seconds)
{
    // Both bounds are in hundredths so the input is compared before dividing; the upper bound is
    // exclusive, and a value such as 12345 fails the remainder test because it is not a whole
    // second.
    const int64_t earliest = CalendarSeconds(2001, 1, 1, 0, 0, 0) * 100;
    const int64_t pastLatest = CalendarSeconds(2100, 1, 1, 0, 0, 0) * 100;
    if (hundredths % 100 != 0 || hundredths < earliest || hundredths >= pastLatest) {
        return false;
    }
    *seconds = hundredths / 100;
    return true;
}
