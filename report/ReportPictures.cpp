/*
 * Plans, makes and hands out a report's bookmark pictures. Plan opens the recording once to find,
 * for each bookmark and each of its cameras, the record to decode or the reason there is none.
 * Start then opens one reader per worker thread. The workers claim pictures in index order under
 * `lock`, and decode, caption, encode, hash and write each one outside it. Get is called with
 * rising indices; it frees every picture before the one asked for, and each advance of `held` lets
 * the workers run further ahead. Plan must come before Start, and Start before Get.
 */
#include "report/ReportPictures.h"

#include <algorithm>
#include <cstring>

#include "case/CaseFile.h"
#include "export/Sha256.h"
#include "recording/CameraName.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordTimes.h"
#include "recording/RecordWalk.h"
#include "report/CaptionBand.h"
#include "report/CaseReport.h"
#include "sheets/CairoPicture.h"
#include "video/CameraFeed.h"
#include "video/RecordFrame.h"
#include "video/SnapshotFile.h"

namespace {

// Pictures made ahead of the report for each thread: enough to keep every thread busy, few enough
// that those held stay small in memory.
constexpr size_t kPicturesPerThread = 2;
constexpr unsigned kMostThreads = 8;

unsigned ThreadCount()
{
    // hardware_concurrency may return 0 when it cannot tell, and the clamp raises that to one
    // thread; a 16-core machine still gets 8.
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

std::string CameraNumberText(int32_t channel)
{
    // Cameras are numbered from 1 for people: channel 0 prints "1". Widening first keeps INT32_MAX
    // + 1 from overflowing.
    return std::to_string(static_cast<int64_t>(channel) + 1);
}

// Why DecodeRecordFrame gave no picture, in words for the report.
std::string DecodeFailureReason(int32_t result, const RecordFrameInfo& info)
{
    // `failedRecord` is read only for an unreadable frame; every other result, known or not, has
    // fixed text of its own.
    switch (result) {
    case kRecordFrameUnreadable:
        return "its frame cannot be read (record " + std::to_string(info.failedRecord) + ")";
    case kRecordFrameNoKeyFrame:
        return "the camera has no key frame at or before its frame at this time";
    case kRecordFrameDropped:
        return "its frame at this time follows a gap in the camera's frame sequence";
    case kRecordFrameNotDecoded:
        return "its frame at this time cannot be decoded";
    default:
        return "its record at this time holds no video";
    }
}

// The picture of `picture->record`: decoded, captioned and encoded; the reason instead when it
// cannot be had.
void MakePicture(MediaFileMng& reader, bool keepSurface, ReportPicture* picture)
{
    CameraFeed view;
    // No need to clear the frame: only a frame decoded whole is taken.
    if (view.Create(false) != 0) {
        picture->reason = "not enough memory to decode its frame";
        return;
    }
    RecordFrameInfo info;
    // On any result but kRecordFrameOk nothing of `view` is used and only `reason` is set, so
    // `png` stays empty and Work writes no file.
    const int32_t decoded = DecodeRecordFrame(reader, picture->record, &view, &info);
    if (decoded != kRecordFrameOk) {
        picture->reason = DecodeFailureReason(decoded, info);
        return;
    }
    picture->caption = view.Caption();
    const DecodedFrame& frame = view.Frame();
    cairo_surface_t* surface = CaptionedFrame(frame.pixels, static_cast<int32_t>(frame.width),
                                              static_cast<int32_t>(frame.height), CameraName(picture->channel),
                                              picture->caption);
    // cairo_surface_destroy does nothing with a null surface, so one path serves both failures.
    // Clearing `png` matters because a failed encoding can leave part of its bytes, and Work
    // writes whatever `png` holds.
    if (surface == nullptr || !EncodePng(surface, PngEffort::kFast, &picture->png)) {
        cairo_surface_destroy(surface);
        picture->png.clear();
        picture->reason = "its picture cannot be drawn";
        return;
    }
    // Width and height come from the captioned surface, not the decoded frame, so they count the
    // caption band too.
    picture->width = cairo_image_surface_get_width(surface);
    picture->height = cairo_image_surface_get_height(surface);
    picture->size = static_cast<int64_t>(picture->png.size());
    // The hash covers the PNG bytes exactly as they go into the file.
    Sha256 hash;
    hash.Update(picture->png.data(), picture->png.size());
    picture->sha256 = hash.FinishHex();
    // A kept surface belongs to the picture from here on and is freed by Release.
    if (keepSurface) {
        picture->surface = surface;
    } else {
        cairo_surface_destroy(surface);
    }
}

}  // namespace

ReportPictures::~ReportPictures()
{
    // Workers are joined before any picture is released, so no picture is freed while a thread is
    // still making it. Release also frees the pictures Get never reached.
    Stop();
    for (ReportPicture& picture : pictures) {
        Release(picture);
    }
}

int32_t ReportPictures::Plan(const RecordingSet& recordings, const std::vector<CaseBookmark>& bookmarks,
                             std::string* problem)
{
    // Only the pointer is kept, and Start opens its readers on it later, so the set must stay
    // alive.
    set = &recordings;
    pictures.clear();
    MediaFileMng manager;
    RecordTimes times;
    if (manager.OpenSet(recordings, true) != 0 || times.OpenSet(recordings) != 0) {
        const std::string reason = FailureText(manager.Failure());
        *problem = "the recording cannot be opened" + (reason.empty() ? std::string() : ": " + reason);
        return kReportNoRecording;
    }
    // The recording's channels, used for bookmarks that list none.
    const std::vector<int32_t> every(manager.channels, manager.channels + manager.channelCount);
    for (size_t b = 0; b < bookmarks.size(); ++b) {
        const CaseBookmark& bookmark = bookmarks[b];
        std::vector<int32_t> channels = bookmark.channels.empty() ? every : bookmark.channels;
        // Sorting and removing repeats fixes the pictures' order and gives each camera one
        // picture: {3, 1, 3} becomes {1, 3}.
        std::sort(channels.begin(), channels.end());
        channels.erase(std::unique(channels.begin(), channels.end()), channels.end());

        std::vector<int32_t> records(channels.size(), -1);
        std::string reason;
        int32_t position = kTimeNoRecord;
        // One lookup per bookmark: the time becomes a set position once, then the latest record at
        // or before that position is found for every listed channel together.
        if (times.FindRecordAtOrBefore(bookmark.first, &position) != 0) {
            reason = "the recording cannot be read at this time";
        } else if (position == kTimeNoRecord) {
            reason = "the recording begins after this time";
        } else if (FindChannelsAtOrBefore(manager, position, channels.data(), static_cast<int32_t>(channels.size()),
                                          records.data()) != 0) {
            reason = "the recording's index cannot be read at this time";
        }
        // If the bookmark's lookup failed, its reason goes to every camera of that bookmark with
        // record -1. Otherwise a channel left at -1 has nothing recorded at or before the time.
        for (size_t c = 0; c < channels.size(); ++c) {
            ReportPicture picture;
            picture.bookmark = b;
            picture.channel = channels[c];
            picture.record = reason.empty() ? records[c] : -1;
            picture.reason = !reason.empty() ? reason
                             : records[c] < 0 ? "the camera has no picture at or before this time"
                                              : std::string();
            // Bookmark id 3 and channel 1 give "bookmark-3-camera-2.png".
            picture.fileName =
                "bookmark-" + std::to_string(bookmark.id) + "-camera-" + CameraNumberText(channels[c]) + ".png";
            pictures.push_back(std::move(picture));
        }
    }
    return kReportOk;
}

int32_t ReportPictures::Start(const std::string& pictureFolder, bool keep, std::string* problem)
{
    // Joins the workers of any earlier start before the readers they use are cleared.
    Stop();
    folder = pictureFolder;
    keepSurfaces = keep;
    readers.clear();
    const unsigned threads = ThreadCount();
    for (unsigned i = 0; i < threads; ++i) {
        auto reader = std::make_unique<MediaFileMng>();
        // Each thread reads through its own reader, so no reader is shared between threads. On a
        // failure, the readers already opened stay in `readers` and no worker is started.
        if (reader->OpenSet(*set, false) != 0) {
            *problem = "the recording cannot be opened: " + FailureText(reader->Failure());
            return kReportNoRecording;
        }
        readers.push_back(std::move(reader));
    }
    next = held = 0;
    // With 4 threads, up to 8 pictures may be made beyond the first one the report still holds.
    window = threads * kPicturesPerThread;
    stopping = false;
    for (const std::unique_ptr<MediaFileMng>& reader : readers) {
        // `reader` refers to the element in `readers`, which stays unchanged until the next Stop
        // has joined this thread.
        workers.emplace_back([this, &reader] { Work(*reader); });
    }
    return kReportOk;
}

void ReportPictures::Work(MediaFileMng& reader)
{
    std::unique_lock<std::mutex> hold(lock);
    while (true) {
        // A worker sleeps while the window is full. It wakes when Get advances `held` or Stop sets
        // `stopping`.
        changed.wait(hold, [this] { return stopping || next >= pictures.size() || next < held + window; });
        if (stopping || next >= pictures.size()) {
            return;
        }
        // Claiming under the lock gives each index to exactly one worker. The reference stays
        // valid because `pictures` is not resized while workers run.
        ReportPicture& picture = pictures[next++];
        hold.unlock();
        // Pictures that Plan already gave a reason are only marked made.
        if (picture.record >= 0 && picture.reason.empty()) {
            MakePicture(reader, keepSurfaces, &picture);
        }
        if (!picture.png.empty()) {
            // The negated result is kept as the error number that Get turns into text with
            // strerror; a result of 0 stays 0.
            picture.writeError = -WriteSnapshotFile(folder + "/" + picture.fileName, picture.png.data(),
                                                    static_cast<uint32_t>(picture.png.size()));
        }
        hold.lock();
        // `made` is set under the lock after the file is written, so Get never sees a picture half
        // made.
        picture.made = true;
        changed.notify_all();
    }
}

void ReportPictures::Stop()
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        // Setting the flag under the lock means a worker between checking its predicate and
        // sleeping cannot miss it. A worker busy with a picture finishes it first, and join waits
        // for that.
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
    workers.clear();
}

int32_t ReportPictures::Get(size_t index, const ReportPicture** picture, std::string* problem)
{
    std::unique_lock<std::mutex> hold(lock);
    // Each picture before `index` is waited for before it is released, because a worker may still
    // be making it. With `held` 2 and `index` 5, pictures 2, 3 and 4 are released and `held`
    // becomes 5.
    for (; held < index; ++held) {
        changed.wait(hold, [this] { return pictures[held].made; });
        Release(pictures[held]);
    }
    // The larger `held` opens the window, so workers waiting for room are woken.
    changed.notify_all();
    changed.wait(hold, [this, index] { return pictures[index].made; });
    // A failed write is reported only for the picture asked for. A picture with no PNG keeps
    // writeError 0 and is returned with its reason.
    if (pictures[index].writeError != 0) {
        *problem = folder + "/" + pictures[index].fileName + " cannot be written: " + strerror(pictures[index].writeError);
        return kReportWriteFailed;
    }
    *picture = &pictures[index];
    return kReportOk;
}

void ReportPictures::Release(ReportPicture& picture)
{
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<uint8_t>().swap(picture.png);
    cairo_surface_destroy(picture.surface);
    // Nulling the pointer makes a second Release harmless, as happens when the destructor releases
    // every picture.
    picture.surface = nullptr;
}
