// The window's timeline: the strip under the grid, shown or hidden and remembered between runs,
// its summary read as a recording opens (kept over Play after Stop), its clicks and drags seeking
// every view, its playhead following the instant shown, the marked range's keys (I and O, or
// [ and ]; Escape clears), and its menu: folding long gaps (remembered too) and the window's items.
#pragma once

#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

#include "app/RememberedPart.h"
#include "ui/timeline/TimelineStrip.h"

struct PlayerState;
class ViewSeeker;
struct RecordingSet;

class TimelineController : public QObject {
    Q_OBJECT

public:
    // The strip is made as a child of `parent`; T toggles it in `window`.
    TimelineController(QWidget* window, QWidget* parent, ViewSeeker* seeker);

    TimelineStrip* Strip() const { return strip; }
    bool Shown() const { return part.Shown(); }
    void SetShown(bool shown);

    // Summarises what opened (a set, or with `set` null the recording), for `lanes` cameras;
    // with `same` (Play after Stop) a summary already read stands.
    void Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath, int32_t lanes,
              bool same);
    void Clear() { strip->Clear(); }
    void StopLoading() { strip->StopLoading(); }
    // The strip's height for `lanes` cameras while shown.
    void FitLanes(int32_t lanes);
    // The playhead to the instant the core shows.
    void FollowPlayhead(const PlayerState& state);

    void MarkRangeStart() { strip->MarkStartAtPlayhead(); }
    void MarkRangeEnd() { strip->MarkEndAtPlayhead(); }
    // True when a marked range was cleared.
    bool ClearMarkedRange() { return strip->ClearMarkedRange(); }
    bool MarkedRange(int64_t* from, int64_t* to) const { return strip->MarkedRange(from, to); }

signals:
    // The strip was shown or hidden.
    void shownChanged(bool shown);

private:
    TimelineStrip* strip;
    RememberedPart part;
};
