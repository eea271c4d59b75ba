/*
 * Keeps decoded stream pictures in equal-sized slots, one per record, all of one plane layout, and
 * converts a held picture back into a frame on request. Put frees everything on a change of
 * layout. It reuses the slot of the same record or a free one, then grows while the budget allows,
 * and otherwise evicts the picture farthest from the target. Take converts through the cache's own
 * scaler, ForgetAfter frees slots but keeps their memory, and Release gives all memory back.
 */
#include "video/GroupPictureCache.h"

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>

namespace {

// The difference is taken in 64 bits so extreme records cannot overflow.
int64_t Distance(int32_t record, int32_t target)
{
    return std::llabs(static_cast<int64_t>(record) - target);
}

}  // namespace

GroupPictureCache::~GroupPictureCache()
{
    Release();
}

bool GroupPictureCache::SameLayout(const PlanarPicture& picture) const
{
    if (picture.width != layout.width || picture.height != layout.height || picture.format != layout.format) {
        return false;
    }
    // Line sizes must match too, since each slot's size is derived from them.
    for (int i = 0; i < 4; ++i) {
        if (picture.linesize[i] != layout.linesize[i]) {
            return false;
        }
    }
    return true;
}

bool GroupPictureCache::Put(int32_t record, int32_t targetRecord, const PlanarPicture& picture, VideoCodecId codec)
{
    size_t sizes[4] = {};
    const size_t bytes = PlanarPictureBytes(picture, sizes);
    // A picture larger than the whole budget could never fit in a slot.
    if (picture.data[0] == nullptr || bytes == 0 || bytes > budget ||
        !FrameSizeFits(static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height))) {
        return false;
    }
    if (!SameLayout(picture)) {
        // Every slot has the size of one picture, so the count of slots bounds the memory.
        Release();
        // The layout is kept without plane pointers, which belong to the decoder.
        layout = picture;
        for (int i = 0; i < 4; ++i) {
            layout.data[i] = nullptr;
            planeBytes[i] = sizes[i];
        }
        pictureBytes = bytes;
    }
    Picture* slot = nullptr;
    for (Picture& held : pictures) {
        // A slot already holding `record` wins over the first free one, so a record is never held
        // twice. With slots holding 5, -1 and 7 and record 7, the third slot is chosen.
        if (held.record == record || (slot == nullptr && held.record < 0)) {
            slot = &held;
        }
    }
    // With a 64 MiB budget and 0.5 MiB pictures, slots are added until 128 exist.
    if (slot == nullptr && (pictures.size() + 1) * pictureBytes <= budget) {
        Picture fresh;
        fresh.bytes = static_cast<uint8_t*>(av_malloc(pictureBytes));
        if (fresh.bytes == nullptr) {
            return false;
        }
        pictures.push_back(fresh);
        slot = &pictures.back();
    }
    if (slot == nullptr) {
        Picture* farthest = nullptr;
        for (Picture& held : pictures) {
            if (farthest == nullptr || Distance(held.record, targetRecord) > Distance(farthest->record, targetRecord)) {
                farthest = &held;
            }
        }
        // On a tie the new picture stays out; it replaces only a strictly farther one. With target
        // 20, held records 10, 18 and 25, and a new record 5, the farthest is 10 (distance 10),
        // and 5 (distance 15) is refused.
        if (farthest == nullptr || Distance(record, targetRecord) >= Distance(farthest->record, targetRecord)) {
            return false;
        }
        slot = farthest;
    }
    slot->record = record;
    slot->codec = codec;
    uint8_t* at = slot->bytes;
    for (int i = 0; i < 4; ++i) {
        // A plane absent from the source leaves its bytes as they were, but the offset still
        // advances, so each plane keeps its place.
        if (planeBytes[i] > 0 && picture.data[i] != nullptr) {
            memcpy(at, picture.data[i], planeBytes[i]);
        }
        at += planeBytes[i];
    }
    return true;
}

bool GroupPictureCache::Take(int32_t record, DecodedFrame* frame)
{
    // Negative records are never looked up, because -1 marks a free slot.
    if (record < 0 || frame == nullptr || frame->pixels == nullptr) {
        return false;
    }
    for (const Picture& held : pictures) {
        if (held.record != record) {
            continue;
        }
        PlanarPicture picture = layout;
        const uint8_t* at = held.bytes;
        for (int i = 0; i < 4; ++i) {
            // Plane pointers are rebuilt from the stored sizes, in the order Put wrote the planes.
            picture.data[i] = planeBytes[i] > 0 ? at : nullptr;
            at += planeBytes[i];
        }
        if (ConvertPlanarPicture(&scaler, picture, frame) != 0) {
            return false;
        }
        frame->codec = held.codec;
        return true;
    }
    return false;
}

bool GroupPictureCache::Holds(int32_t record) const
{
    for (const Picture& held : pictures) {
        if (record >= 0 && held.record == record) {
            return true;
        }
    }
    return false;
}

void GroupPictureCache::ForgetAfter(int32_t record)
{
    for (Picture& held : pictures) {
        // Freed slots keep their memory for later Puts. A `record` of -1 frees every slot.
        if (held.record > record) {
            held.record = -1;
        }
    }
}

void GroupPictureCache::Release()
{
    for (Picture& held : pictures) {
        av_free(held.bytes);
    }
    // Swapping with an empty vector gives back the vector's capacity as well.
    std::vector<Picture>().swap(pictures);
    sws_freeContext(scaler);
    scaler = nullptr;
    layout = PlanarPicture{};
    for (size_t& size : planeBytes) {
        size = 0;
    }
    pictureBytes = 0;
}

int32_t GroupPictureCache::PicturesHeld() const
{
    int32_t held = 0;
    for (const Picture& picture : pictures) {
        // Only occupied slots are counted, whereas BytesHeld counts every allocated slot.
        held += picture.record >= 0 ? 1 : 0;
    }
    return held;
}
