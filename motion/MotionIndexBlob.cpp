/*
 * Writes a motion index as a blob: a magic, then the channel, picture size, pass and picture count
 * as varints, then each picture as record and time steps from the one before and its changed
 * cells, either as gaps and values or as a bit mask then values. Decoding reads the same layout
 * through BlobReader, which never reads past the buffer, and ReadPicture, which checks every
 * field, so a blob is taken whole or refused.
 */
#include "motion/MotionIndexBlob.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'K', 'M', 'I', '1'};
// A picture with more changed cells than this keeps them as a mask of bits.
constexpr int32_t kMaskBytes = kMotionCells / 8;
// More pictures than a blob of this length could hold is a damaged count.
constexpr size_t kLeastPictureBytes = 3;

// Seven bits a byte, low bits first, with the high bit set on every byte but the last: 300 gives
// 0xAC 0x02.
void PutVarint(uint64_t value, std::vector<uint8_t>* out)
{
    while (value >= 0x80) {
        out->push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out->push_back(static_cast<uint8_t>(value));
}

void PutSigned(int64_t value, std::vector<uint8_t>* out)
{
    // Zigzag mapping keeps small negative steps short: 0, -1, 1, -2 become 0, 1, 2, 3.
    PutVarint((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63), out);
}

class BlobReader {
public:
    BlobReader(const uint8_t* data, size_t length) : data(data), length(length) {}
    bool Varint(uint64_t* value)
    {
        *value = 0;
        // At most ten bytes are read; bits of a tenth byte above bit 63 are dropped, and a run
        // whose tenth byte still sets the high bit is refused.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= length) {
                return false;
            }
            const uint8_t byte = data[at++];
            *value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }
    bool Signed(int64_t* value)
    {
        uint64_t raw = 0;
        if (!Varint(&raw)) {
            return false;
        }
        *value = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
        return true;
    }
    bool Byte(uint8_t* value)
    {
        if (at >= length) {
            return false;
        }
        *value = data[at++];
        return true;
    }
    bool Magic()
    {
        // A blob shorter than the magic or starting with other bytes is refused; otherwise reading
        // goes on just after the magic.
        if (length < sizeof kMagic || memcmp(data, kMagic, sizeof kMagic) != 0) {
            return false;
        }
        at = sizeof kMagic;
        return true;
    }
    // Cannot underflow: `at` only advances after a check that it is below length.
    size_t Left() const { return length - at; }

private:
    const uint8_t* data;
    size_t length;
    size_t at = 0;
};

// Reads one picture relative to `previous` and makes it the new previous only when it is whole; on
// false the caller drops everything read.
bool ReadPicture(BlobReader& reader, MotionPicture* previous, MotionPicture* picture)
{
    int64_t recordStep = 0;
    int64_t timeStep = 0;
    uint64_t changed = 0;
    if (!reader.Signed(&recordStep) || !reader.Signed(&timeStep) || !reader.Varint(&changed) ||
        changed > static_cast<uint64_t>(kMotionCells)) {
        return false;
    }
    // Steps past any a real index takes are refused before they are added: the sums stay far
    // inside 64 bits however many pictures a damaged blob claims.
    constexpr int64_t kLongestStep = int64_t{1} << 50;
    constexpr int64_t kLatestTime = int64_t{1} << 60;
    if (recordStep < -kLongestStep || recordStep > kLongestStep || timeStep < -kLongestStep || timeStep > kLongestStep) {
        return false;
    }
    const int64_t record = int64_t{previous->record} + recordStep;
    const int64_t time = previous->time + timeStep;
    // The record must fit a non-negative int32, and time stays within 2^60 either side, so the
    // next step of at most 2^50 cannot overflow.
    if (record < 0 || record > INT32_MAX || time < -kLatestTime || time > kLatestTime) {
        return false;
    }
    picture->record = static_cast<int32_t>(record);
    picture->time = time;
    memset(picture->cells, 0, sizeof picture->cells);
    // The encoder's threshold picks the layout: more than 24 changed cells are read as a 24-byte
    // mask, then one value for each set bit.
    if (changed > static_cast<uint64_t>(kMaskBytes)) {
        uint8_t mask[kMaskBytes];
        uint64_t set = 0;
        for (uint8_t& byte : mask) {
            if (!reader.Byte(&byte)) {
                return false;
            }
            set += static_cast<uint64_t>(__builtin_popcount(byte));
        }
        // The mask must set exactly the declared number of bits, so exactly `changed` value bytes
        // follow.
        if (set != changed) {
            return false;
        }
        for (int32_t at = 0; at < kMotionCells; ++at) {
            // Cells go in bit order, low bit of each mask byte first, as the encoder builds the
            // mask.
            if ((mask[at / 8] & (1u << (at % 8))) != 0 && !reader.Byte(&picture->cells[at])) {
                return false;
            }
        }
        *previous = *picture;
        return true;
    }
    int64_t cell = -1;
    for (uint64_t i = 0; i < changed; ++i) {
        uint64_t step = 0;
        uint8_t value = 0;
        // Every gap is at least 1, so cells strictly increase and none is written twice; the first
        // gap counts from -1, so cell 0 is gap 1.
        if (!reader.Varint(&step) || step == 0 || step > static_cast<uint64_t>(kMotionCells) ||
            !reader.Byte(&value)) {
            return false;
        }
        cell += static_cast<int64_t>(step);
        // Gaps are bounded by 192 before the add, so the sum cannot overflow; landing past the
        // last cell refuses the blob.
        if (cell >= kMotionCells) {
            return false;
        }
        picture->cells[cell] = value;
    }
    *previous = *picture;
    return true;
}

}  // namespace

// Pictures go out in vector order as steps from the one before, starting from a default picture
// with record 0 and time 0, the same start the decoder uses.
void EncodeMotionIndex(const MotionIndex& index, std::vector<uint8_t>* blob)
{
    blob->assign(kMagic, kMagic + sizeof kMagic);
    PutSigned(index.channel, blob);
    PutVarint(static_cast<uint32_t>(index.pictureWidth), blob);
    PutVarint(static_cast<uint32_t>(index.pictureHeight), blob);
    PutVarint(static_cast<uint32_t>(index.pass), blob);
    PutVarint(index.pictures.size(), blob);
    MotionPicture previous;
    for (const MotionPicture& picture : index.pictures) {
        PutSigned(int64_t{picture.record} - previous.record, blob);
        PutSigned(picture.time - previous.time, blob);
        int32_t changed = 0;
        for (const uint8_t cell : picture.cells) {
            // Cells below kMotionStoredFloor are not written and read back as 0.
            changed += cell >= kMotionStoredFloor ? 1 : 0;
        }
        PutVarint(static_cast<uint64_t>(changed), blob);
        // Beyond 24 changed cells the mask is shorter: 30 changed cells take 24 + 30 bytes instead
        // of at least 60 for a gap and a value each.
        if (changed > kMaskBytes) {
            // Many cells: which ones as a mask of bits, then their values.
            uint8_t mask[kMaskBytes] = {};
            for (int32_t cell = 0; cell < kMotionCells; ++cell) {
                mask[cell / 8] |= picture.cells[cell] >= kMotionStoredFloor ? static_cast<uint8_t>(1u << (cell % 8)) : 0;
            }
            blob->insert(blob->end(), mask, mask + kMaskBytes);
            for (const uint8_t cell : picture.cells) {
                if (cell >= kMotionStoredFloor) {
                    blob->push_back(cell);
                }
            }
        } else {
            // A few: each as its distance from the one before and its value.
            int32_t last = -1;
            for (int32_t cell = 0; cell < kMotionCells; ++cell) {
                if (picture.cells[cell] >= kMotionStoredFloor) {
                    PutVarint(static_cast<uint64_t>(cell - last), blob);
                    blob->push_back(picture.cells[cell]);
                    last = cell;
                }
            }
        }
        previous = picture;
    }
}

int32_t DecodeMotionIndex(const uint8_t* blob, size_t length, MotionIndex* index)
{
    *index = MotionIndex{};
    BlobReader reader(blob, length);
    int64_t channel = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t pass = 0;
    uint64_t count = 0;
    // `index` was reset first, so every refusal leaves it empty; each picture takes at least 3
    // bytes, so 30 bytes left allow at most 10 pictures, and a larger count is refused before the
    // vector is sized.
    if (blob == nullptr || !reader.Magic() || !reader.Signed(&channel) || !reader.Varint(&width) ||
        !reader.Varint(&height) || !reader.Varint(&pass) || !reader.Varint(&count) || channel < INT32_MIN ||
        channel > INT32_MAX || width > INT32_MAX || height > INT32_MAX || pass > 2 ||
        count > reader.Left() / kLeastPictureBytes) {
        return kMotionBlobDamaged;
    }
    MotionIndex read;
    read.channel = static_cast<int32_t>(channel);
    read.pictureWidth = static_cast<int32_t>(width);
    read.pictureHeight = static_cast<int32_t>(height);
    read.pass = static_cast<MotionPass>(pass);
    read.pictures.resize(static_cast<size_t>(count));
    MotionPicture previous;
    for (MotionPicture& picture : read.pictures) {
        // On failure `read` is dropped and `index` stays the empty one set at the start.
        if (!ReadPicture(reader, &previous, &picture)) {
            return kMotionBlobDamaged;
        }
    }
    // Bytes after the last picture make the blob damaged: the whole length must be consumed.
    if (reader.Left() != 0) {
        return kMotionBlobDamaged;
    }
    *index = std::move(read);
    return kMotionBlobOk;
}
