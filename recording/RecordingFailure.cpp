/*
 * Turns a RecordingFailure into a sentence for the user. FailureReason switches on the code and
 * builds the text from the fields that code fills. It calls NameOf to reduce paths to file names,
 * ErrorText for the errno, Where for the record and offset, and NotARecording for a failed probe.
 * FailureText puts the media file's name in front.
 */
#include "recording/RecordingFailure.h"

#include <climits>
#include <cstring>

namespace {

std::string NameOf(const std::string& path)
{
    // "/data/a.idx" gives "a.idx"; a path without a slash is returned whole.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ErrorText(int32_t error)
{
    // A zero error reads as "unknown error" rather than strerror's text for 0.
    return error != 0 ? strerror(error) : "unknown error";
}

// A walk that read a packet by its offset alone knows no record.
std::string Where(const RecordingFailure& failure)
{
    const std::string offset = "offset " + std::to_string(failure.offset);
    // A record of -1 leaves only "offset N".
    return failure.record >= 0 ? "record " + std::to_string(failure.record) + ", " + offset : offset;
}

std::string NotARecording(const RecordingFailure& failure)
{
    std::string text = "not a recording: no packet lies where ";
    // The wording follows the probe count: 16 gives "the first 16 records of its index point", and
    // 1 gives the singular.
    text += failure.probed > 1 ? "the first " + std::to_string(failure.probed) + " records of its index point"
                               : std::string("the first record of its index points");
    text += " (record " + std::to_string(failure.record) + ": offset " + std::to_string(failure.offset);
    // Only a past-end detail names the file's size; any other detail is described as no packet
    // header.
    text += failure.detail == kFailurePastEnd
                ? ", past the end of the media file at byte " + std::to_string(failure.mediaBytes) + ")"
                : ", where no packet header is)";
    return text;
}

}  // namespace

std::string FailureReason(const RecordingFailure& failure)
{
    const std::string index = "the index " + NameOf(failure.indexPath);
    // 2147483647, the size limit that both too-large codes name.
    const std::string largest = std::to_string(INT32_MAX);
    switch (failure.code) {
    case kFailureMediaUnopened:
        return "the media file cannot be opened: " + ErrorText(failure.error);
    case kFailureMediaNotFile:
        return "the media file is not a regular file";
    case kFailureMediaEmpty:
        return "the media file is empty";
    case kFailureMediaTooLarge:
        return "the media file is larger than " + largest + " bytes";
    case kFailureIndexMissing:
        return index + " is missing";
    case kFailureIndexUnopened:
        return index + " cannot be read: " + ErrorText(failure.error);
    case kFailureIndexNotFile:
        return index + " is not a regular file";
    case kFailureIndexTooLarge:
        return index + " is larger than " + largest + " bytes";
    case kFailureIndexEmpty:
        return index + " is empty";
    case kFailureIndexNoRecord:
        return index + " holds no whole record";
    case kFailureNotARecording:
        return NotARecording(failure);
    case kFailurePastEnd:
        return "the index points past the end of the media file (" + Where(failure) + "; the file ends at byte " +
               std::to_string(failure.mediaBytes) + ")";
    case kFailureNoHeader:
        return "no packet header where the index points (" + Where(failure) + ")";
    case kFailureCutShort:
        return "cut short at byte " + std::to_string(failure.mediaBytes) + " (" + Where(failure) + ")";
    case kFailureIndexUnread:
        // The record is named only when one is known.
        return index + " cannot be read" + (failure.record >= 0 ? " at record " + std::to_string(failure.record) : "");
    case kFailureMediaUnread:
        return "the media file cannot be read (" + Where(failure) + "): " + ErrorText(failure.error);
    // kFailureNone and any unknown code give an empty reason, which FailureText passes on as
    // empty.
    default:
        return std::string();
    }
}

std::string FailureText(const RecordingFailure& failure)
{
    const std::string reason = FailureReason(failure);
    return reason.empty() ? reason : NameOf(failure.mediaPath) + ": " + reason;
}
