/*
 * Checks that a small picture kept in a CacheDatabase comes back from the cache alone, and that a
 * stored blob spoilt in any way is refused and then deleted. CachedScene writes a default scene,
 * makes key frame 5 at 160 wide and keeps it under kIdentity. The tests then remove the recording,
 * or put spoilt copies of the encoded blob straight into the cache under the same key, and load
 * again. EncodeSmallPicture and DecodeSmallPicture are also exercised directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pictures/KeyFramePictures.h"
#include "pictures/PictureCache.h"
#include "store/CacheDatabase.h"
#include "tests/pictures/PictureScene.h"
#include "tests/support/TempDir.h"

namespace {

constexpr char kIdentity[] = "recording-identity";

struct CachedScene {
    TempDir dir;
    std::string media = dir.File("scene.kvr");
    std::string index = dir.File("scene.idx");
    std::vector<ScenePicture> written;
    CacheDatabase cache;
    SmallPicture made;

    // A picture of key frame 5 made from the recording and kept.
    void MakeAndKeep()
    {
        PictureScene scene;
        ASSERT_TRUE(WritePictureScene(media, index, scene, &written));
        KeyFramePictures pictures;
        ASSERT_EQ(pictures.Open(PairOpener(media, index)), kPictureOk);
        ASSERT_EQ(pictures.Make(5, 160, &made), kPictureOk);
        ASSERT_EQ(cache.Open(dir.File("cache/cache.sqlite")), kCacheOk);
        KeepPicture(cache, kIdentity, made);
    }

    // The key the kept picture is expected under: identity, channel, record and width. Spoilt
    // blobs are written under it, so it must match what LoadCachedPicture looks up.
    std::string Key() const { return std::string(kIdentity) + "/0/5/160"; }
};

std::vector<uint8_t> BlobOf(const SmallPicture& picture)
{
    std::vector<uint8_t> blob;
    EncodeSmallPicture(picture, &blob);
    return blob;
}

}  // namespace

// What was kept comes back whole without the recording: the second time costs no decoding. Any
// other camera, record, width or recording is not there.
TEST(PictureCache, KeptPictureComesBackWithoutTheRecording)
{
    CachedScene scene;
    scene.MakeAndKeep();
    // With the recording deleted, a picture can only come from the cache.
    ASSERT_EQ(remove(scene.media.c_str()), 0);
    ASSERT_EQ(remove(scene.index.c_str()), 0);

    SmallPicture loaded;
    ASSERT_TRUE(LoadCachedPicture(scene.cache, kIdentity, 0, 5, 160, &loaded));
    EXPECT_EQ(loaded.width, 160);
    EXPECT_EQ(loaded.height, 120);
    EXPECT_EQ(loaded.channel, 0);
    EXPECT_EQ(loaded.record, 5);
    EXPECT_EQ(loaded.time, scene.written[5].time);
    ASSERT_EQ(loaded.bgra.size(), scene.made.bgra.size());
    EXPECT_LE(UpperDifference(loaded, scene.written[5].colour), 6);
    EXPECT_LE(LowerDifference(loaded, scene.written[5].colour), 6);
    for (size_t at = 3; at < loaded.bgra.size(); at += 4) {
        ASSERT_EQ(loaded.bgra[at], 255);
    }

    // Each ask below differs from the kept key in one part only: channel, record, width or
    // identity.
    EXPECT_FALSE(LoadCachedPicture(scene.cache, kIdentity, 1, 5, 160, &loaded));
    EXPECT_FALSE(LoadCachedPicture(scene.cache, kIdentity, 0, 10, 160, &loaded));
    EXPECT_FALSE(LoadCachedPicture(scene.cache, kIdentity, 0, 5, 320, &loaded));
    EXPECT_FALSE(LoadCachedPicture(scene.cache, "another-recording", 0, 5, 160, &loaded));
    // Failed loads leave `loaded` empty, although the first load filled it.
    EXPECT_TRUE(loaded.bgra.empty());
}

// Every kind of damage to a blob is refused, and the cache forgets a blob it refused.
TEST(PictureCache, DamagedOrForeignBlobIsRefusedAndRemoved)
{
    CachedScene scene;
    scene.MakeAndKeep();
    const std::vector<uint8_t> good = BlobOf(scene.made);
    ASSERT_FALSE(good.empty());
    // Header offsets as the cases use them: a 4-byte magic at 0, a version byte at 4, a 4-byte
    // field, the record at 9 .. 12 with its top byte last, an 8-byte field, then the width at 21
    // and the height at 25.
    constexpr size_t kWidthAt = 4 + 1 + 4 + 4 + 8;
    constexpr size_t kHeightAt = kWidthAt + 4;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>*)> spoil;
    };
    // Width 160 is 0xA0 0x00 in its two low bytes, so setting the second byte to 0x10 gives 0x10A0
    // = 4256. A 0x80 top byte makes the record negative, and 0x7F in the height's top byte makes
    // the height absurd.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>* blob) { blob->clear(); }},
        {"header only", [](std::vector<uint8_t>* blob) { blob->resize(kHeightAt + 4); }},
        {"cut short", [](std::vector<uint8_t>* blob) { blob->resize(blob->size() / 2); }},
        {"foreign magic", [](std::vector<uint8_t>* blob) { (*blob)[0] = 'X'; }},
        {"newer version", [](std::vector<uint8_t>* blob) { (*blob)[4] = 2; }},
        {"negative record", [](std::vector<uint8_t>* blob) { (*blob)[4 + 1 + 4 + 3] = 0x80; }},
        {"too narrow", [](std::vector<uint8_t>* blob) { (*blob)[kWidthAt] = kSmallPictureLeastWidth - 1; (*blob)[kWidthAt + 1] = 0; }},
        {"too wide", [](std::vector<uint8_t>* blob) { (*blob)[kWidthAt + 1] = 0x10; }},
        {"height not the stream's", [](std::vector<uint8_t>* blob) { (*blob)[kHeightAt] = 119; }},
        {"width not the stream's", [](std::vector<uint8_t>* blob) { (*blob)[kWidthAt] = 161; }},
        {"absurd height", [](std::vector<uint8_t>* blob) { (*blob)[kHeightAt + 3] = 0x7F; }},
        {"stream spoilt", [](std::vector<uint8_t>* blob) { std::fill(blob->begin() + 40, blob->end(), 0xFF); }},
        {"stream of another size", [&](std::vector<uint8_t>* blob) {
             // Keeps the good 160x120 header over a well-formed stream of a 160x60 picture.
             SmallPicture larger = scene.made;
             larger.height = 60;
             larger.bgra.resize(size_t{160} * 60 * 4);
             std::vector<uint8_t> other = BlobOf(larger);
             std::copy(blob->begin(), blob->begin() + kHeightAt + 4, other.begin());
             *blob = other;
         }},
        {"another record's", [&](std::vector<uint8_t>* blob) {
             // A whole, valid blob, but of record 6. It decodes, so only the load under record 5's
             // key can refuse it.
             SmallPicture other = scene.made;
             other.record = 6;
             *blob = BlobOf(other);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> blob = good;
        c.spoil(&blob);
        SmallPicture picture;
        if (std::string(c.name) != "another record's") {
            EXPECT_FALSE(DecodeSmallPicture(blob.data(), blob.size(), &picture)) << c.name;
            EXPECT_TRUE(picture.bgra.empty()) << c.name;
        }
        // Put under the kept key, the spoilt blob must be refused by the load and then be gone, so
        // that Get finds nothing.
        ASSERT_EQ(scene.cache.Put(kPictureCacheKind, scene.Key(), blob.data(), blob.size()), kCacheOk) << c.name;
        EXPECT_FALSE(LoadCachedPicture(scene.cache, kIdentity, 0, 5, 160, &picture)) << c.name;
        EXPECT_TRUE(picture.bgra.empty()) << c.name;
        std::vector<uint8_t> left;
        EXPECT_EQ(scene.cache.Get(kPictureCacheKind, scene.Key(), &left), kCacheNotFound) << c.name;
    }
    SmallPicture picture;
    // The cases spoilt copies only, so the good blob itself still decodes.
    EXPECT_TRUE(DecodeSmallPicture(good.data(), good.size(), &picture));
}

// A picture that is no small picture makes no blob: nothing is kept.
TEST(PictureCache, NothingKeptOfAPictureThatIsNoSmallPicture)
{
    // Ten bytes are not the 160*120*4 = 76800 bytes a 160x120 picture needs. The width one past
    // the most is then given matching bytes. Neither picture gives a blob.
    SmallPicture wrong;
    wrong.width = 160;
    wrong.height = 120;
    wrong.bgra.resize(10);
    EXPECT_TRUE(BlobOf(wrong).empty());
    wrong.width = kSmallPictureMostWidth + 1;
    wrong.bgra.resize(static_cast<size_t>(wrong.width) * 120 * 4);
    EXPECT_TRUE(BlobOf(wrong).empty());
}
