// The pictures of a report: for each bookmark and each of its cameras (none listed: every camera
// of the recording, in channel order), that camera's frame at the bookmark's start, its last video
// record at or before that instant decoded exactly from its key frame, with a caption band (the
// camera and the frame's time) under it, as PNG bytes with their SHA-256. Where a camera has no
// picture there, the reason instead.
//
// The pictures are made on a few threads (each with a reader of its own) a little ahead of the
// report asking for them in order, so that only those few are held in memory at once; each is
// written into the pictures folder as it is made.
#pragma once

#include <cairo.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recording/MediaFileMng.h"
#include "recording/RecordingSet.h"

struct CaseBookmark;

struct ReportPicture {
    size_t bookmark = 0;          // index into the bookmarks given to Plan
    int32_t channel = -1;         // channel number
    int32_t record = -1;          // the set's position of the frame; -1: no picture, see `reason`
    std::string reason;           // why there is no picture
    std::string fileName;         // "bookmark-3-camera-2.png", in the pictures folder
    std::string caption;          // the frame's time, as its caption shows it
    int32_t width = 0;            // of the PNG: the frame and its band
    int32_t height = 0;
    int64_t size = 0;             // of the PNG's bytes
    std::string sha256;
    // From when it is made until the report moves past it: the PNG's bytes, and the picture
    // itself when surfaces are kept.
    std::vector<uint8_t> png;
    cairo_surface_t* surface = nullptr;
    bool made = false;
    int writeError = 0;           // the system's error number when its file could not be written
};

class ReportPictures {
public:
    ReportPictures() = default;
    ~ReportPictures();
    ReportPictures(const ReportPictures&) = delete;
    ReportPictures& operator=(const ReportPictures&) = delete;

    // Finds each bookmark camera's record (or why there is none) in `set`, which must outlive this.
    // kReportOk, or kReportNoRecording with `problem` saying why.
    int32_t Plan(const RecordingSet& set, const std::vector<CaseBookmark>& bookmarks, std::string* problem);
    // Opens the readers and starts making the pictures; the PNG files go into `folder` (which
    // exists). With `keepSurfaces` each picture's surface is held too (for drawing). kReportOk or
    // kReportNoRecording.
    int32_t Start(const std::string& folder, bool keepSurfaces, std::string* problem);

    size_t Count() const { return pictures.size(); }
    // The planned pictures; their sizes and hashes once made.
    const std::vector<ReportPicture>& All() const { return pictures; }
    // Picture `index`, once it is made and written; those before it are let go. In increasing
    // order only. kReportOk, or kReportWriteFailed when its file cannot be written.
    int32_t Get(size_t index, const ReportPicture** picture, std::string* problem);

private:
    void Work(MediaFileMng& reader);
    void Stop();
    void Release(ReportPicture& picture);

    const RecordingSet* set = nullptr;
    std::vector<ReportPicture> pictures;
    std::vector<std::unique_ptr<MediaFileMng>> readers;   // one a thread
    std::vector<std::thread> workers;
    std::string folder;
    bool keepSurfaces = false;
    // Under `lock`: the next picture to make, the first the report still holds (none beyond
    // `held` + the window is made yet), and whether the workers are to stop.
    std::mutex lock;
    std::condition_variable changed;
    size_t next = 0;
    size_t held = 0;
    size_t window = 0;
    bool stopping = false;
};
