// What the camera grid and its views need of the window that owns them (the main dialog): where
// position reports go, the player core, what is open, the window's exports and marked range, and
// the window's own items for a view's menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/PlayerSession.h"
#include "ui/shell/WindowHandle.h"

struct ExportStretch;
struct RecordingSet;
class ExportQueue;
class QMenu;

// WM_USER+3: moves the position slider to the grid's latest reported record (wParam: the record
// when the report was posted). Posted, never waited for, and at most one at a time.
constexpr uint32_t WM_POSITION_UPDATE = WM_USER + 3;

class CameraWindowOwner {
public:
    virtual ~CameraWindowOwner() = default;
    // The window that receives WM_USER+3.
    virtual const WindowHandle& OwnerWindow() const = 0;
    // The player core; null before it is made and after it is destroyed.
    virtual PlayerSession* Session() const = 0;
    // The media file of the recording the views show ("" when there is none).
    virtual std::string MediaPath() const { return std::string(); }
    // The set the views play when they play several recordings as one; null for one recording.
    virtual const RecordingSet* PlayingSet() const { return nullptr; }
    // The window's export queue; null: an export dialog runs its export itself.
    virtual ExportQueue* Exports() const { return nullptr; }
    // The range marked on the timeline (UTC hundredths since 1970); false when none is marked.
    virtual bool MarkedRange(int64_t*, int64_t*) const { return false; }
    // The motion search's intervals shown now, as stretches an export may keep to, and how they
    // were found; false when none are shown.
    virtual bool MotionStretches(std::vector<ExportStretch>*, std::string*) const { return false; }
    // The window's own items (its panels, its about box), offered on a view's menu too.
    virtual void AddWindowActions(QMenu*) {}
    // "Search motion…" on view `viewIndex`: false when the window offers no motion search.
    virtual bool CanSearchMotion() const { return false; }
    virtual void SearchMotionIn(int32_t) {}
    // A snapshot was written at `path`, for the window's case.
    virtual void SnapshotSaved(const std::string&) {}
};
