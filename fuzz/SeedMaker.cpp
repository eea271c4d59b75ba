// Writes the fuzzers' seed corpora from a synthesized recording: fuzz-seeds RECORDING.kvr DIR
// makes DIR/<target>/ for every target, each seed in that target's input layout, cut from the
// recording's own packets so that the fuzzers start from real headers, options, pictures and
// sound; the cache database's and the case file's seeds are a small cache and a case made
// afresh, each other's, another program's database, and both changed from outside. 0 on
// success, 1 when the recording cannot be read or a seed cannot be written.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "audio/AudioCodecId.h"
#include "case/CaseFile.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/MediaPairInput.h"
#include "fuzz/RecordingSetInput.h"
#include "recording/IndexPath.h"
#include "recording/IndexRecord.h"
#include "motion/MotionIndexBlob.h"
#include "pictures/PictureCache.h"
#include "recording/MediaFileMng.h"
#include "store/CacheDatabase.h"
#include "tests/support/FileBytes.h"
#include "video/EventRecord.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Recording {
    std::vector<Bytes> packets;   // in index order
    Bytes index;
    Bytes media;
};

bool ReadRecording(const std::string& mediaPath, Recording* recording)
{
    const std::string indexPath = IndexPathFor(mediaPath);
    MediaFileMng manager;
    if (manager.Open(mediaPath.c_str(), indexPath.c_str()) != 0) {
        return false;
    }
    Bytes buffer(kMediaReadCapacity);
    for (int32_t result = manager.ReadNext(buffer.data()); result != kMediaNoMoreData;
         result = manager.ReadNext(buffer.data())) {
        if (result > 0) {
            recording->packets.emplace_back(buffer.begin(), buffer.begin() + result);
        } else if (result != kMediaNotStopped) {
            return false;
        }
    }
    recording->index = ReadFileBytes(indexPath);
    recording->media = ReadFileBytes(mediaPath);
    return !recording->index.empty() && !recording->media.empty();
}

class CorpusWriter {
public:
    explicit CorpusWriter(std::string root) : root(std::move(root)) {}

    void Write(const std::string& target, const Bytes& seed)
    {
        const std::string folder = root + "/" + target;
        mkdir(folder.c_str(), 0755);
        failed |= !WriteFileBytes(folder + "/seed-" + std::to_string(counts[target]++), seed);
    }

    bool failed = false;

private:
    std::string root;
    std::map<std::string, int> counts;
};

// Runs of consecutive packets of one stream, each run starting where `starts` says.
template <typename Take>
void WriteRuns(const Recording& recording, CorpusWriter& corpus, const std::string& target, Bytes prefix,
               size_t runLength, int mostRuns, const Take& take)
{
    Bytes run = prefix;
    size_t inRun = 0;
    int runs = 0;
    for (const Bytes& packet : recording.packets) {
        const Bytes bytes = take(packet);
        if (bytes.empty()) {
            continue;
        }
        AppendChunk(&run, bytes.data(), bytes.size());
        if (++inRun == runLength) {
            corpus.Write(target, run);
            if (++runs == mostRuns) {
                return;
            }
            run = prefix;
            inRun = 0;
        }
    }
    if (inRun > 0) {
        corpus.Write(target, run);
    }
}

void WritePacketSeeds(const Recording& recording, CorpusWriter& corpus)
{
    // A capacity byte (index 6: 512000 bytes, index 3: 200) and up to four packets in a row.
    for (size_t first = 0; first < recording.packets.size() && first < 64; first += 4) {
        Bytes seed{static_cast<uint8_t>(first % 8 == 0 ? 6 : 3)};
        for (size_t p = first; p < first + 4 && p < recording.packets.size(); ++p) {
            seed.insert(seed.end(), recording.packets[p].begin(), recording.packets[p].end());
        }
        corpus.Write("packet", seed);
    }
}

size_t RecordCount(const Recording& recording)
{
    return recording.index.size() / kIndexRecordSize;
}

// Where the packet of record `record` begins in the media file; its size past the last record.
// Packets lie in the media file in record order, so this also ends the packets before it.
size_t MediaOffsetOf(const Recording& recording, size_t record)
{
    if (record >= RecordCount(recording)) {
        return recording.media.size();
    }
    IndexRecord found{};
    memcpy(&found, recording.index.data() + record * kIndexRecordSize, kIndexRecordSize);
    return std::min<size_t>(IndexRecordOffset(found), recording.media.size());
}

// Two orders of reads: mostly forwards with a few others, and a mix of every kind.
const char* const kReadOrders[] = {"\x00\x00\x00\x00\x40\x40\x00\x80\x9f\xc0\x00\x40\x00\x00\xa0\x00",
                                   "\xbf\x40\x40\x40\x00\x00\x88\x88\xff\x00\x00\x00\x40\x40\x40\x40"};

void WriteMediaPairSeeds(const Recording& recording, CorpusWriter& corpus)
{
    // The first records of the index with the part of the media file they point into.
    for (size_t records : {4, 12, 40}) {
        const size_t taken = std::min(records, RecordCount(recording));
        const size_t mediaEnd = MediaOffsetOf(recording, taken);
        for (const char* reads : kReadOrders) {
            Bytes seed(reads, reads + kMediaPairReadCount);
            AppendWord32(&seed, static_cast<uint32_t>(taken * kIndexRecordSize));
            seed.insert(seed.end(), recording.index.begin(), recording.index.begin() + taken * kIndexRecordSize);
            seed.insert(seed.end(), recording.media.begin(), recording.media.begin() + mediaEnd);
            corpus.Write("media_file", seed);
        }
    }
}

// Records [first, end) of the recording as a pair of its own, appended in the set fuzzer's
// layout: the index with its offsets moved to the start of the media it keeps.
void AppendPiece(const Recording& recording, size_t first, size_t end, Bytes* seed)
{
    end = std::min(end, RecordCount(recording));
    const size_t mediaStart = MediaOffsetOf(recording, first);
    const size_t mediaEnd = MediaOffsetOf(recording, end);
    AppendWord32(seed, static_cast<uint32_t>((end - first) * kIndexRecordSize));
    for (size_t record = first; record < end; ++record) {
        IndexRecord moved{};
        memcpy(&moved, recording.index.data() + record * kIndexRecordSize, kIndexRecordSize);
        const uint32_t offset = IndexRecordOffset(moved) - static_cast<uint32_t>(mediaStart);
        uint8_t bytes[kIndexRecordSize];
        memcpy(bytes, &moved, kIndexRecordSize);
        for (size_t i = 0; i < 4; ++i) {
            bytes[offsetof(IndexRecord, offset) + i] = static_cast<uint8_t>(offset >> (8 * i));
        }
        seed->insert(seed->end(), bytes, bytes + kIndexRecordSize);
    }
    AppendWord32(seed, static_cast<uint32_t>(mediaEnd - mediaStart));
    seed->insert(seed->end(), recording.media.begin() + static_cast<std::ptrdiff_t>(mediaStart),
                 recording.media.begin() + static_cast<std::ptrdiff_t>(mediaEnd));
}

// Folders of pieces of the recording as a recorder's export lays them out, and as two
// recorders' exports of the same hours do.
void WriteSetSeeds(const Recording& recording, CorpusWriter& corpus)
{
    struct Folder {
        std::vector<std::pair<size_t, size_t>> pieces;   // records of each, in the folder's order
        uint8_t withoutIndex;
    };
    const Folder folders[] = {
        {{{0, 8}, {8, 16}}, 0},               // one after the other
        {{{8, 16}, {0, 8}}, 0},               // named out of their order of time
        {{{0, 8}, {0, 8}}, 0},                // the same footage twice
        {{{0, 6}, {3, 10}, {10, 16}}, 0},     // overlapping, then following
        {{{0, 5}, {5, 10}, {10, 15}}, 2},     // the middle one without its index
        {{{0, 20}}, 0},                       // a set of one
    };
    int written = 0;
    for (const Folder& folder : folders) {
        const char* reads = kReadOrders[written++ % 2];
        Bytes seed{static_cast<uint8_t>(folder.pieces.size() - 1), folder.withoutIndex};
        seed.insert(seed.end(), reads, reads + kSetReadCount);
        for (const auto& piece : folder.pieces) {
            AppendPiece(recording, piece.first, piece.second, &seed);
        }
        corpus.Write("recording_set", seed);
    }
}

Bytes PacketOfType(const Bytes& packet, bool (*is)(const void*))
{
    return is(packet.data()) ? packet : Bytes{};
}

bool IsMpeg4Packet(const void* packet) { return TavIsMpeg4(packet); }
bool IsH264Packet(const void* packet) { return TavIsH264(packet); }
bool IsJpegPacket(const void* packet) { return TavIsJpeg(packet); }
bool IsVideoPacket(const void* packet) { return TavIsVideo(packet); }

Bytes AudioPayload(const Bytes& packet, int32_t codec)
{
    if (!TavIsAudio(packet.data()) || TavGetCodec(packet.data()) != codec) {
        return {};
    }
    const uint8_t* payload = TavGetPayload(packet.data());
    return Bytes(payload, payload + TavGetPayloadLength(packet.data()));
}

void WriteComposerSeeds(const Recording& recording, CorpusWriter& corpus)
{
    int written = 0;
    for (const Bytes& packet : recording.packets) {
        PacketOptions options{};
        if (!TavParseOptions(packet.data(), &options) || options.option8 == nullptr ||
            options.option8Length <= kEventHeadSize) {
            continue;
        }
        Bytes seed{static_cast<uint8_t>(written % 2 == 0 ? 128 : 16)};
        seed.insert(seed.end(), options.option8 + kEventHeadSize, options.option8 + options.option8Length);
        corpus.Write("event_composer", seed);
        if (++written == 16) {
            return;
        }
    }
}

// Times as people type them, with and without a day shown (2010-03-05 14:07:40 UTC).
void WriteTypedTimeSeeds(CorpusWriter& corpus)
{
    constexpr uint64_t kShown = uint64_t{1267798060} * 100;
    const std::pair<bool, const char*> typed[] = {
        {true, "14:07:40.5"},
        {false, "Mar 05,2010 14:07:40.000"},
        {false, "2010-03-05T14:07:40.250Z"},
        {true, "  2010-03-05 14:07:40 \n"},
        {true, "23:59:59.99"},
        {false, "feb 29,2012 0:00:00"},
    };
    for (const auto& each : typed) {
        Bytes seed{static_cast<uint8_t>(each.first ? 1 : 0)};
        AppendWord16(&seed, static_cast<uint16_t>(kShown >> 32));
        AppendWord32(&seed, static_cast<uint32_t>(kShown));
        seed.insert(seed.end(), each.second, each.second + strlen(each.second));
        corpus.Write("typed_time", seed);
    }
}

void WriteArgumentSeeds(CorpusWriter& corpus)
{
    const std::vector<std::vector<std::string>> lines = {
        {"info", "a.kvr", "--json"},
        {"play", "a.kvr", "--speed", "5", "--backward", "--decode", "--json"},
        {"frame", "a.kvr", "--record", "12", "--out", "f.bmp"},
        {"sample", "s.kvr", "--channels", "4", "--seconds", "2", "--fps", "25"},
        {"synth", "s.kvr", "--channel", "0:1:h264", "--audio", "0:1:ima:2", "--size", "352x288", "--fps", "25",
         "--gop", "12", "--events", "--seconds", "3", "--start", "2009-06-01T12:00:00", "--tone", "440"},
        {"audio", "a.kvr", "--channel", "0", "--track", "1", "--format", "mono", "--out", "a.wav"},
        {"export", "a.kvr", "--channel", "2", "--from", "2009-06-01T12:00:01.50", "--to-record", "90", "--audio",
         "--out", "e.mkv", "--force", "--json"},
        {"--version"},
        {"synth", "--help"},
    };
    for (const std::vector<std::string>& line : lines) {
        Bytes seed;
        for (const std::string& word : line) {
            seed.insert(seed.end(), word.begin(), word.end());
            seed.push_back(0);
        }
        corpus.Write("tool_arguments", seed);
    }
}

// A small cache as the program leaves it: two blobs, one too large for a single page.
void WriteCacheSeed(const std::string& scratchPath, CorpusWriter& corpus)
{
    {
        CacheDatabase cache;
        const Bytes small(300, 0x5A);
        Bytes large(6000);
        for (size_t i = 0; i < large.size(); ++i) {
            large[i] = static_cast<uint8_t>(i * 7);
        }
        if (cache.Open(scratchPath) != kCacheOk ||
            cache.Put("motion", "seed 0", small.data(), small.size()) != kCacheOk ||
            cache.Put("motion", "seed 1", large.data(), large.size()) != kCacheOk) {
            corpus.failed = true;
        }
    }
    corpus.Write("cache_database", ReadFileBytes(scratchPath));
}

// A case as the program leaves it: its recordings, bookmarks (one changed, one removed), a
// report with its picture, and the log of it all.
void WriteCaseSeed(const std::string& scratchPath, CorpusWriter& corpus)
{
    unlink(scratchPath.c_str());
    {
        CaseFile file;
        CaseInfo info{"North gate", "Vale", "2026/0413", "00112233445566778899aabbccddeeff", 1772600000};
        CaseBookmark door{0, 177260000000, -1, {1}, "Door opens", "", {}};
        CaseBookmark van{0, 177260010000, 177260020000, {0, 3}, "Van leaves", "Plate \"unreadable\"\nat night",
                         {"vehicle", "exit"}};
        const std::string hash(64, 'a');
        bool made = file.Create(scratchPath, info) == kCaseOk &&
                    file.AddSource(CaseSource{"/evidence/gate.kvr", 142800, hash}) == kCaseOk &&
                    file.AddSource(CaseSource{"/evidence/gate.idx", 6000, hash}) == kCaseOk &&
                    file.AddBookmark(&door) == kCaseOk && file.AddBookmark(&van) == kCaseOk;
        van.title = "Van leaves north";
        made = made && file.ChangeBookmark(van) == kCaseOk && file.RemoveBookmark(door.id) == kCaseOk &&
               file.AddOutput(CaseOutput{"report-picture", "/evidence/r-pictures/2-camera-1.png", 900, hash}) == kCaseOk &&
               file.AddOutput(CaseOutput{"report", "/evidence/r.pdf", 5000, hash}) == kCaseOk;
        corpus.failed = corpus.failed || !made;
    }
    corpus.Write("case_file", ReadFileBytes(scratchPath));
}

void RemoveDatabase(const std::string& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        unlink((path + suffix).c_str());
    }
}

// A copy of the database at `source` after `sql`, as another program or a careless tool leaves
// it; empty when it cannot be made.
Bytes AlteredDatabase(const std::string& source, const std::string& scratch, const char* sql)
{
    RemoveDatabase(scratch);
    if (!source.empty() && !WriteFileBytes(scratch, ReadFileBytes(source))) {
        return {};
    }
    sqlite3* db = nullptr;
    bool altered = sqlite3_open_v2(scratch.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
                   sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    altered = sqlite3_close(db) == SQLITE_OK && altered;
    Bytes bytes = altered ? ReadFileBytes(scratch) : Bytes{};
    RemoveDatabase(scratch);
    return bytes;
}

// Databases the cache and the case file must refuse or read with care: each other's, one of
// another program, and their own changed from outside (columns renamed, rows gone, triggers
// added, the log rewritten).
void WriteForeignDatabaseSeeds(const std::string& cachePath, const std::string& casePath, CorpusWriter& corpus)
{
    const std::string scratch = cachePath + ".altered";
    const char* const anotherProgram =
        "PRAGMA journal_mode = DELETE; PRAGMA application_id = 1936482662; PRAGMA user_version = 7;"
        "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); CREATE INDEX notes_by_text ON notes(text);"
        "CREATE VIEW recent AS SELECT * FROM notes WHERE id > 10;"
        "CREATE TRIGGER notes_kept AFTER DELETE ON notes BEGIN INSERT INTO notes(text) VALUES (old.text); END;"
        "INSERT INTO notes(text) VALUES ('one'), ('two'), (zeroblob(5000));";
    const auto write = [&corpus](const char* target, const Bytes& seed) {
        corpus.failed = corpus.failed || seed.empty();
        corpus.Write(target, seed);
    };
    const Bytes foreign = AlteredDatabase("", scratch, anotherProgram);
    const Bytes unmarked = AlteredDatabase("", scratch, "PRAGMA journal_mode = DELETE; CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    const Bytes cache = ReadFileBytes(cachePath);
    const Bytes caseFile = ReadFileBytes(casePath);
    for (const Bytes* seed : {&foreign, &unmarked, &caseFile}) {
        write("cache_database", *seed);
    }
    for (const Bytes* seed : {&foreign, &unmarked, &cache}) {
        write("case_file", *seed);
    }
    const char* const cacheChanges[] = {
        "ALTER TABLE blobs RENAME COLUMN used TO last_used;",
        "CREATE TRIGGER blobs_watched AFTER INSERT ON blobs BEGIN DELETE FROM blobs; END;",
        "DROP INDEX blobs_by_use; UPDATE blobs SET bytes = -1;",
    };
    for (const char* change : cacheChanges) {
        write("cache_database", AlteredDatabase(cachePath, scratch, change));
    }
    const char* const caseChanges[] = {
        "ALTER TABLE bookmarks RENAME COLUMN tags TO labels;",
        "DELETE FROM info;",
        "CREATE TRIGGER sources_watched AFTER INSERT ON bookmarks BEGIN DELETE FROM sources; END;",
        "DROP TRIGGER log_never_changed; UPDATE log SET detail = 'rewritten' WHERE id = 2;",
        "PRAGMA user_version = 2;",
    };
    for (const char* change : caseChanges) {
        write("case_file", AlteredDatabase(casePath, scratch, change));
    }
}

// Motion indexes as the cache keeps them: one of a still camera, one with a few cells changing
// and one with most of them changing at once.
void WriteMotionIndexSeeds(CorpusWriter& corpus)
{
    for (int32_t changing : {0, 5, 150}) {
        MotionIndex index;
        index.channel = 2;
        index.pictureWidth = 704;
        index.pictureHeight = 576;
        index.pass = MotionPass::kEveryPicture;
        for (int32_t i = 0; i < 12; ++i) {
            MotionPicture picture;
            picture.record = i * 16 + 2;
            picture.time = 126779802900 + i * 20;
            for (int32_t cell = 0; cell < changing; ++cell) {
                picture.cells[(cell * 7 + i) % kMotionCells] = static_cast<uint8_t>(3 + (cell * 13 + i) % 250);
            }
            index.pictures.push_back(picture);
        }
        Bytes blob;
        EncodeMotionIndex(index, &blob);
        corpus.Write("motion_index", blob);
    }
}

// Small pictures as the cache keeps them: the narrowest, and one of a usual hover's size.
void WriteSmallPictureSeeds(CorpusWriter& corpus)
{
    for (const auto& size : {std::pair{kSmallPictureLeastWidth, 12}, std::pair{64, 48}}) {
        SmallPicture picture;
        picture.width = size.first;
        picture.height = size.second;
        picture.channel = 2;
        picture.record = 130;
        picture.time = 126779802900;
        picture.bgra.resize(static_cast<size_t>(picture.width) * picture.height * 4, 255);
        for (int32_t y = 0; y < picture.height; ++y) {
            for (int32_t x = 0; x < picture.width; ++x) {
                uint8_t* pixel = &picture.bgra[(static_cast<size_t>(y) * picture.width + x) * 4];
                pixel[0] = static_cast<uint8_t>(x * 4);
                pixel[1] = static_cast<uint8_t>(y * 5);
                pixel[2] = static_cast<uint8_t>((x + y) * 3);
            }
        }
        Bytes blob;
        EncodeSmallPicture(picture, &blob);
        corpus.Write("small_picture", blob);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: fuzz-seeds RECORDING.kvr DIR\n", stderr);
        return 1;
    }
    TavSetReportStream(stderr);
    Recording recording;
    if (!ReadRecording(argv[1], &recording) || recording.packets.empty()) {
        fprintf(stderr, "fuzz-seeds: %s cannot be read\n", argv[1]);
        return 1;
    }
    mkdir(argv[2], 0755);
    CorpusWriter corpus(argv[2]);
    WritePacketSeeds(recording, corpus);
    WriteMediaPairSeeds(recording, corpus);
    WriteSetSeeds(recording, corpus);
    const std::pair<const char*, bool (*)(const void*)> videos[] = {
        {"video_jpeg", IsJpegPacket}, {"video_mpeg4", IsMpeg4Packet}, {"video_h264", IsH264Packet}};
    for (const auto& video : videos) {
        const auto is = video.second;
        WriteRuns(recording, corpus, video.first, Bytes{}, 6, 8, [is](const Bytes& packet) { return PacketOfType(packet, is); });
    }
    // Motion analysis takes every camera's pictures: runs of each codec, and the cameras together.
    for (const auto& video : videos) {
        const auto is = video.second;
        WriteRuns(recording, corpus, "motion_picture", Bytes{}, 6, 4,
                  [is](const Bytes& packet) { return PacketOfType(packet, is); });
    }
    WriteRuns(recording, corpus, "motion_picture", Bytes{}, 12, 3,
              [](const Bytes& packet) { return PacketOfType(packet, IsVideoPacket); });
    const std::pair<const char*, int32_t> audios[] = {
        {"audio_g711", kAudioCodecG711}, {"audio_g723", kAudioCodecG723}, {"audio_ima", kAudioCodecIma}};
    for (const auto& audio : audios) {
        const int32_t codec = audio.second;
        WriteRuns(recording, corpus, audio.first, Bytes{10}, 3, 6,
                  [codec](const Bytes& packet) { return AudioPayload(packet, codec); });
    }
    WriteComposerSeeds(recording, corpus);
    WriteArgumentSeeds(corpus);
    WriteTypedTimeSeeds(corpus);
    const std::string cachePath = std::string(argv[2]) + "/cache-seed.sqlite";
    const std::string casePath = std::string(argv[2]) + "/case-seed.kvrcase";
    WriteCacheSeed(cachePath, corpus);
    WriteCaseSeed(casePath, corpus);
    WriteForeignDatabaseSeeds(cachePath, casePath, corpus);
    RemoveDatabase(cachePath);
    RemoveDatabase(casePath);
    WriteMotionIndexSeeds(corpus);
    WriteSmallPictureSeeds(corpus);
    return corpus.failed ? 1 : 0;
}
