// What the camera grid and its views need of the window that owns them (the main dialog): where
// position reports go, the playback engine and whether a recording is open.
#pragma once

#include <cstdint>
#include <string>

#include "ui/shell/WindowHandle.h"

struct PlaybackEngine;
struct RecordingSet;
class ExportQueue;

// WM_USER+3: moves the position slider to the grid's latest reported record (wParam: the record
// when the report was posted). Posted, never waited for, and at most one at a time.
constexpr uint32_t WM_POSITION_UPDATE = WM_USER + 3;

class CameraWindowOwner {
public:
    virtual ~CameraWindowOwner() = default;
    // The window that receives WM_USER+3.
    virtual const WindowHandle& OwnerWindow() const = 0;
    // Null before the engine is made and after it is destroyed.
    virtual PlaybackEngine* Engine() const = 0;
    // 1 while a recording is open and its control thread has been started.
    virtual int32_t IsOpened() const = 0;
    // The media file of the recording the views show ("" when there is none).
    virtual std::string MediaPath() const { return std::string(); }
    // The set the views play when they play several recordings as one; null for one recording.
    virtual const RecordingSet* PlayingSet() const { return nullptr; }
    // The window's export queue; null: an export dialog runs its export itself.
    virtual ExportQueue* Exports() const { return nullptr; }
    // Shows the program's about box (offered on the views' own menu too).
    virtual void ShowAbout() {}
    // The timeline strip, shown or hidden from the views' menu too.
    virtual bool TimelineShown() const { return false; }
    virtual void SetTimelineShown(bool) {}
    // The events panel, shown or hidden from the views' menu too.
    virtual bool EventsShown() const { return false; }
    virtual void SetEventsShown(bool) {}
    // The range marked on the timeline (UTC hundredths since 1970); false when none is marked.
    virtual bool MarkedRange(int64_t*, int64_t*) const { return false; }
};
