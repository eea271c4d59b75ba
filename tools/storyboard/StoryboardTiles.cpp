/*
 * Builds a storyboard: for each span it looks up the channel's key frame with FindKeyFrame and
 * makes its small picture with Make. The board's pictures list holds each made picture once, and
 * its tiles list holds one entry per span that points into it or is a placeholder. A span whose
 * record matches the last one made reuses that tile, and a missing span between them does not
 * break the reuse.
 */
#include "tools/storyboard/StoryboardTiles.h"

#include "pictures/KeyFramePictures.h"

int32_t GatherStoryboard(KeyFramePictures& pictures, int32_t channel, const std::vector<StoryboardSpan>& spans,
                         int32_t width, Storyboard* board)
{
    *board = Storyboard{};
    int32_t lastRecord = -1;
    StoryboardTile lastTile;
    for (const StoryboardSpan& span : spans) {
        int32_t record = -1;
        int64_t keyTime = -1;
        const int32_t found = pictures.FindKeyFrame(channel, span.instant, &record, &keyTime);
        if (found == kPictureNotOpen) {
            return found;
        }
        if (found != kPictureOk) {
            ++board->missing;
            board->tiles.push_back(StoryboardTile{-1, span.instant});
            continue;
        }
        // Spans in a stretch without a new key frame show the same one again, made once.
        if (record != lastRecord) {
            SmallPicture picture;
            const int32_t made = pictures.Make(record, width, &picture);
            // Only these two codes abort, leaving the board with the tiles gathered so far; any
            // other failure keeps the tile as a placeholder dated to the key frame and counts it
            // as damaged.
            if (made == kPictureNoMemory || made == kPictureNotOpen) {
                return made;
            }
            lastRecord = record;
            lastTile = StoryboardTile{-1, keyTime};
            if (made == kPictureOk) {
                // The index is taken before push_back, so it names the picture about to be added;
                // spans resolving to records 7, 7 and 9 give two pictures and tiles 0, 0 and 1.
                lastTile.picture = static_cast<int32_t>(board->pictures.size());
                board->pictures.push_back(std::move(picture));
            } else {
                ++board->damaged;
            }
        }
        board->tiles.push_back(lastTile);
    }
    return kPictureOk;
}
