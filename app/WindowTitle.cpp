/*
 * Builds the main window's title from the dialog template's caption, adding the file name of the
 * recording that holds the current position and, for a set, the set's name and its count of
 * recordings.
 */
#include "app/WindowTitle.h"

#include <algorithm>

#include "app/DialogTemplate.h"
#include "recording/RecordingSet.h"

namespace {

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string WindowTitleText(const RecordingSet* playing, bool isSet, int32_t position)
{
    std::string title = MainDialogTemplate().caption;
    if (playing == nullptr || playing->parts.empty()) {
        return title;
    }
    // The end of the data (one past the last record) still shows the last recording.
    const int32_t shown = std::clamp(position, 0, std::max(playing->recordCount - 1, 0));
    const size_t segment = SegmentOf(*playing, shown);
    // A segment index past the segment list falls back to part 0, and the min below keeps the part
    // inside parts, which is known to be non-empty here.
    const size_t part = segment < playing->segments.size() ? static_cast<size_t>(playing->segments[segment].part) : 0;
    const std::string file = FileNameOf(playing->parts[std::min(part, playing->parts.size() - 1)].mediaPath);
    if (!isSet) {
        return title + " - " + file;
    }
    const size_t count = playing->parts.size();
    const char* recordings = count == 1 ? " recording) - " : " recordings) - ";
    return title + " - " + playing->name + " (" + std::to_string(count) + recordings + file;
}
