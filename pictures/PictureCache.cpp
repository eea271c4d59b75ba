/*
 * Keeps small pictures in the cache database as blobs. Each blob is a fixed little-endian header
 * (magic, version, channel, record, time, width, height) and then the pixels as a quality-85 JPEG
 * stream. The key joins identity, channel, record and width. Loading decodes the blob, checks it
 * against the key and removes an entry that fails. Keeping stores only what encoded; the fourth
 * byte of each pixel is not stored.
 */
#include "pictures/PictureCache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/CacheDatabase.h"
#include "video/JpegDecoder.h"
#include "video/JpegEncoder.h"

namespace {

constexpr uint8_t kMagic[4] = {'K', 'S', 'P', 'C'};
// A blob with another version byte is refused on load.
constexpr uint8_t kVersion = 1;
// Magic, version, channel, record, time, width, height.
constexpr size_t kHeaderBytes = sizeof kMagic + 1 + 4 + 4 + 8 + 4 + 4;
constexpr int32_t kJpegQuality = 85;
// A small picture stands at most this many times taller than wide.
constexpr int32_t kMostHeightToWidth = 4;
// Larger than any small picture's JPEG stream at quality 85 could be.
constexpr size_t kMostBlobBytes = kHeaderBytes + size_t{kSmallPictureMostWidth} * kSmallPictureMostWidth *
                                                     kMostHeightToWidth * 4;

// Least significant byte first: 0x0102 in 2 bytes is 02 01.
void PutBytes(uint64_t value, size_t count, std::vector<uint8_t>* out)
{
    for (size_t i = 0; i < count; ++i) {
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Reads from *at and moves it on; DecodeSmallPicture's length check makes sure the whole header is
// there.
uint64_t TakeBytes(const uint8_t* data, size_t count, size_t* at)
{
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        value |= static_cast<uint64_t>(data[*at + i]) << (8 * i);
    }
    *at += count;
    return value;
}

bool SizeIsSmall(int32_t width, int32_t height)
{
    // Height is at most four times width: a width of 160 allows up to 640.
    return width >= kSmallPictureLeastWidth && width <= kSmallPictureMostWidth && height >= 1 &&
           height <= width * kMostHeightToWidth;
}

std::string KeyOf(const std::string& identity, int32_t channel, int32_t record, int32_t width)
{
    // "id", channel 2, record 15, width 160 gives "id/2/15/160".
    return identity + "/" + std::to_string(channel) + "/" + std::to_string(record) + "/" + std::to_string(width);
}

// The JPEG stream decoded into `picture`'s pixels, at exactly its width and height.
bool DecodeJpegPixels(const uint8_t* jpeg, size_t length, SmallPicture* picture)
{
    // The length must fit the decoder's 32-bit size.
    if (length == 0 || length > UINT32_MAX) {
        return false;
    }
    // A decoder is made for each call and freed after it.
    JpegDecoder* decoder = CreateJpegDecoder();
    if (decoder == nullptr) {
        return false;
    }
    const auto size = static_cast<uint32_t>(length);
    int32_t width = 0;
    int32_t height = 0;
    // The stream's own size must equal the header's, so the decode below is asked for exactly the
    // buffer's size.
    bool decoded = ReadJpegSize(decoder, jpeg, size, &width, &height) == 0 && width == picture->width &&
                   height == picture->height;
    if (decoded) {
        try {
            picture->bgra.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        } catch (const std::bad_alloc&) {
            decoded = false;
        }
    }
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
    // Asked at its own size, so no reduction happens; the reported size is checked again.
    decoded = decoded && ReadJpegColourScaled(decoder, jpeg, size, width, height, picture->bgra.data(),
                                              picture->bgra.size(), &fullWidth, &fullHeight, &width, &height) == 0 &&
              width == picture->width && height == picture->height;
    // Freed on every path once made.
    FreeJpegDecoder(decoder);
    return decoded;
}

}  // namespace

void EncodeSmallPicture(const SmallPicture& picture, std::vector<uint8_t>* blob)
{
    blob->clear();
    // Negative heights count as 0, so the product cannot wrap before the size check.
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(std::max(picture.height, 0));
    // A picture of the wrong size or pixel count leaves the blob empty.
    if (!SizeIsSmall(picture.width, picture.height) || picture.bgra.size() != pixels * 4) {
        return;
    }
    std::vector<uint8_t> bgr(pixels * 3);
    // The fourth byte is dropped; the encoder is given 3 bytes a pixel.
    for (size_t i = 0; i < pixels; ++i) {
        memcpy(&bgr[i * 3], &picture.bgra[i * 4], 3);
    }
    std::vector<uint8_t> jpeg;
    if (EncodeJpeg(bgr.data(), static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height),
                   kJpegQuality, false, &jpeg) != 0) {
        return;
    }
    // One allocation for header and stream.
    blob->reserve(kHeaderBytes + jpeg.size());
    blob->insert(blob->end(), kMagic, kMagic + sizeof kMagic);
    blob->push_back(kVersion);
    PutBytes(static_cast<uint32_t>(picture.channel), 4, blob);
    PutBytes(static_cast<uint32_t>(picture.record), 4, blob);
    // The time is stored as all 8 bytes of its bit pattern.
    PutBytes(static_cast<uint64_t>(picture.time), 8, blob);
    PutBytes(static_cast<uint32_t>(picture.width), 4, blob);
    PutBytes(static_cast<uint32_t>(picture.height), 4, blob);
    blob->insert(blob->end(), jpeg.begin(), jpeg.end());
}

bool DecodeSmallPicture(const uint8_t* blob, size_t length, SmallPicture* picture)
{
    *picture = SmallPicture{};
    // There must be at least one byte after the header, and no more than kMostBlobBytes in all.
    if (blob == nullptr || length <= kHeaderBytes || length > kMostBlobBytes ||
        memcmp(blob, kMagic, sizeof kMagic) != 0 || blob[sizeof kMagic] != kVersion) {
        return false;
    }
    // Fields start after the magic and the version byte.
    size_t at = sizeof kMagic + 1;
    SmallPicture read;
    read.channel = static_cast<int32_t>(TakeBytes(blob, 4, &at));
    read.record = static_cast<int32_t>(TakeBytes(blob, 4, &at));
    read.time = static_cast<int64_t>(TakeBytes(blob, 8, &at));
    read.width = static_cast<int32_t>(TakeBytes(blob, 4, &at));
    read.height = static_cast<int32_t>(TakeBytes(blob, 4, &at));
    // The header is checked before anything is decoded.
    if (read.channel < 0 || read.record < 0 || !SizeIsSmall(read.width, read.height) ||
        !DecodeJpegPixels(blob + at, length - at, &read)) {
        return false;
    }
    *picture = std::move(read);
    return true;
}

bool LoadCachedPicture(CacheDatabase& cache, const std::string& identity, int32_t channel, int32_t record,
                       int32_t width, SmallPicture* picture)
{
    *picture = SmallPicture{};
    const std::string key = KeyOf(identity, channel, record, width);
    std::vector<uint8_t> blob;
    // Any result other than kCacheOk counts as not cached.
    if (cache.Get(kPictureCacheKind, key, &blob) != kCacheOk) {
        return false;
    }
    // Channel, record and width are checked against the key. An entry that fails is removed, so a
    // later load does not decode it again and KeepPicture can store a new one.
    if (!DecodeSmallPicture(blob.data(), blob.size(), picture) || picture->channel != channel ||
        picture->record != record || picture->width != width) {
        cache.Remove(kPictureCacheKind, key);
        *picture = SmallPicture{};
        return false;
    }
    return true;
}

void KeepPicture(CacheDatabase& cache, const std::string& identity, const SmallPicture& picture)
{
    std::vector<uint8_t> blob;
    EncodeSmallPicture(picture, &blob);
    // An encoding failure leaves the blob empty, and nothing is stored.
    if (!blob.empty()) {
        cache.Put(kPictureCacheKind, KeyOf(identity, picture.channel, picture.record, picture.width), blob.data(),
                  blob.size());
    }
}
