/*
 * Builds and writes one Matroska or MP4 container through libavformat. Open makes every video
 * stream, then the audio, then the captions, sets the file's metadata, opens the file and writes
 * the header. Only after that do the Write calls take packets, each passed to the track's stream
 * object. Finish flushes every stream, writes the trailer and closes the file. Release, which Open
 * and the destructor also run, frees the context and the stream objects.
 */
#include "export/ExportMuxer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "export/MuxerPackets.h"

ExportMuxer::~ExportMuxer()
{
    Release();
}

void ExportMuxer::Release()
{
    // The stream objects hold pointers into the context, so they are dropped before it is freed.
    videos.clear();
    audios.clear();
    captions.clear();
    if (format != nullptr) {
        avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
    }
    headerWritten = false;
}

ExportAudioStream* ExportMuxer::Audio(size_t track) const
{
    // Null before the header is written, for a track past the end, or for a track without audio,
    // so the callers' -1 covers all three cases.
    return headerWritten && track < audios.size() ? audios[track].get() : nullptr;
}

std::string ExportMuxer::AudioFormatName(size_t track) const
{
    return track < audios.size() && audios[track] != nullptr ? audios[track]->FormatName() : "";
}

std::string ExportMuxer::CaptionFormatName(size_t track) const
{
    return track < captions.size() && captions[track] != nullptr ? captions[track]->FormatName() : "";
}

int32_t ExportMuxer::Open(const MuxerSetup& setup, std::string* message)
{
    Release();
    if (avformat_alloc_output_context2(&format, nullptr, setup.mp4 ? "mp4" : "matroska", nullptr) < 0) {
        *message = "the container writer cannot be made";
        return -1;
    }
    // Streams are added in three passes so their indices fall as all video, then all audio, then
    // all captions. An early return leaves the partial context for the next Release.
    for (const MuxerTrack& track : setup.tracks) {
        videos.push_back(std::make_unique<ExportVideoStream>());
        if (videos.back()->Add(format, track.videoType, track.keyFrame, track.keyFrameLength, track.name, message) != 0) {
            return -1;
        }
    }
    for (const MuxerTrack& track : setup.tracks) {
        // A null entry keeps audios indexed by track even for a track without audio.
        audios.emplace_back(track.audio == ExportAudioKind::None ? nullptr : std::make_unique<ExportAudioStream>());
        if (audios.back() != nullptr && audios.back()->Add(format, track.audio, track.name, message) != 0) {
            return -1;
        }
    }
    for (const MuxerTrack& track : setup.tracks) {
        captions.emplace_back(track.captionName.empty() ? nullptr : std::make_unique<ExportCaptionStream>());
        if (captions.back() != nullptr && captions.back()->Add(format, setup.mp4, track.captionName, message) != 0) {
            return -1;
        }
    }

    av_dict_set(&format->metadata, "creation_time", setup.creationTime.c_str(), 0);
    av_dict_set(&format->metadata, "title", setup.title.c_str(), 0);
    av_dict_set(&format->metadata, "comment", setup.comment.c_str(), 0);
    // The file is opened only after every stream is set up, so a stream that fails to set up
    // leaves nothing on disk.
    int result = avio_open(&format->pb, setup.path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        *message = setup.path + ": cannot be created: " + MuxerErrorText(result);
        return -1;
    }
    result = avformat_write_header(format, nullptr);
    if (result < 0) {
        *message = "the container's header cannot be written: " + MuxerErrorText(result);
        return -1;
    }
    headerWritten = true;
    return 0;
}

int32_t ExportMuxer::WriteVideo(size_t track, const uint8_t* data, int32_t length, int64_t ms, bool key)
{
    if (!headerWritten || track >= videos.size()) {
        return -1;
    }
    return videos[track]->Write(data, length, ms, key);
}

int32_t ExportMuxer::WriteAudioBytes(size_t track, const uint8_t* data, int32_t length, int64_t ms)
{
    ExportAudioStream* audio = Audio(track);
    return audio != nullptr ? audio->WriteBytes(data, length, ms) : -1;
}

int32_t ExportMuxer::WriteAudioSamples(size_t track, const int16_t* samples, size_t count, int64_t ms)
{
    ExportAudioStream* audio = Audio(track);
    return audio != nullptr ? audio->WriteSamples(samples, count, ms) : -1;
}

int32_t ExportMuxer::WriteCaption(size_t track, const std::string& text, int64_t ms)
{
    if (!headerWritten || track >= captions.size()) {
        return -1;
    }
    // A track without captions takes the text and drops it, so callers need not check for captions
    // first.
    return captions[track] != nullptr ? captions[track]->Write(text, ms) : 0;
}

int32_t ExportMuxer::Finish(std::string* message)
{
    if (!headerWritten) {
        *message = "the container was never begun";
        return -1;
    }
    bool failed = false;
    for (const auto& video : videos) {
        // Once one flush fails, the || skips flushing the remaining streams, and the trailer is
        // then not written.
        failed = failed || video->Flush() != 0;
    }
    for (const auto& audio : audios) {
        failed = failed || (audio != nullptr && audio->Flush() != 0);
    }
    for (size_t k = 0; k < captions.size(); ++k) {
        // Each held cue lasts as long as the same track's last video picture; captions and videos
        // share track indices, one of each per channel.
        failed = failed || (captions[k] != nullptr && captions[k]->Flush(videos[k]->LastDuration()) != 0);
    }
    const int trailer = failed ? 0 : av_write_trailer(format);
    // The file is closed even after a failure, and headerWritten is cleared so later writes return
    // -1.
    const int closed = avio_closep(&format->pb);
    headerWritten = false;
    if (failed || trailer < 0 || closed < 0) {
        *message = "the container cannot be completed: " +
                   MuxerErrorText(failed ? AVERROR(EIO) : trailer < 0 ? trailer : closed);
        return -1;
    }
    return 0;
}
