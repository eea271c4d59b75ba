/*
 * Reads recordings and pictures back for the video tool tests. ReadAllRecords walks every record
 * of a media and index pair in position order, and VideoRecordsOf picks one channel's video
 * packets out of that list by position. ReadBmp loads only an uncompressed 24-bit bottom-up BMP.
 * UprightPicture, ShownPattern and PicturePsnr turn decoded frames and drawn test patterns into
 * top-row-first BGR pictures and score how alike two of them are. ShownPattern builds an expected
 * picture by sending a drawn pattern through the same row storage and AdjustFrameForView a decoded
 * frame gets.
 */
#include "tests/tools/VideoToolFixtures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "recording/MediaFileMng.h"
#include "Tav/TavPacketUtil.h"
#include "video/FrameAdjustments.h"
#include "video/TestPattern.h"

namespace {

uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at)
{
    // The top byte is widened to uint32_t before its shift, so a byte of 0x80 or more never shifts
    // into int's sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint32_t Little16(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

}  // namespace

std::vector<ReadRecord> ReadAllRecords(const std::string& mediaPath, const std::string& indexPath)
{
    MediaFileMng manager;
    std::vector<ReadRecord> records;
    if (manager.Open(mediaPath.c_str(), indexPath.c_str()) != 0) {
        return records;
    }
    std::vector<uint8_t> buffer(kMediaReadCapacity);
    // A record is kept even when ReadAt returns 0 or less, with an empty packet. This keeps vector
    // indices equal to record positions, which VideoRecordsOf returns.
    for (int32_t position = 0; position < manager.RecordCount(); ++position) {
        const int32_t length = manager.ReadAt(position, buffer.data());
        ReadRecord record;
        record.kind = manager.record.kind;
        record.channelNumber = IndexRecordChannelNumber(manager.record);
        if (length > 0) {
            record.packet.assign(buffer.begin(), buffer.begin() + length);
        }
        records.push_back(record);
    }
    return records;
}

std::vector<int32_t> VideoRecordsOf(const std::vector<ReadRecord>& records, int32_t channelNumber)
{
    std::vector<int32_t> positions;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].packet.empty() && TavIsVideo(records[i].packet.data()) &&
            TavGetChannelNumber(records[i].packet.data()) == channelNumber) {
            positions.push_back(static_cast<int32_t>(i));
        }
    }
    return positions;
}

Picture ReadBmp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Picture picture;
    // The file is accepted only if it is at least 54 bytes, starts with "BM", and declares its
    // true size. It must also have pixels at offset 54, a 40-byte info header, one plane, 24 bits
    // and no compression; anything else gives an empty picture.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Little32(bytes, 2) != bytes.size() ||
        Little32(bytes, 10) != 54 || Little32(bytes, 14) != 40 || Little16(bytes, 26) != 1 ||
        Little16(bytes, 28) != 24 || Little32(bytes, 30) != 0) {
        return picture;
    }
    const uint32_t width = Little32(bytes, 18);
    const uint32_t height = Little32(bytes, 22);   // positive: bottom row first
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Rows are padded to four bytes; for example, width 5 is 15 bytes of pixels in a 16-byte
    // stride.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    // A height over 0x7FFFFFFF is a negative, top-down height in the signed field and is refused.
    // The file must also hold exactly the rows it declares.
    if (height > 0x7FFFFFFF || bytes.size() != 54 + stride * height) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    for (uint32_t row = 0; row < height; ++row) {
        // Picture row 0 is taken from the last stored row, turning the bottom-up file upright.
        const auto source = bytes.begin() + static_cast<std::ptrdiff_t>(54 + (height - 1 - row) * stride);
        picture.bgr.insert(picture.bgr.end(), source, source + static_cast<std::ptrdiff_t>(rowBytes));
    }
    return picture;
}

Picture UprightPicture(const DecodedFrame& frame)
{
    Picture picture{frame.width, frame.height, {}};
    const size_t rowBytes = static_cast<size_t>(frame.width) * 3;
    for (uint32_t row = 0; row < frame.height; ++row) {
        // The codec decides whether stored rows run top-down or bottom-up.
        const uint32_t stored = VideoCodecIsTopDown(frame.codec) ? row : frame.height - 1 - row;
        const uint8_t* source = frame.pixels + stored * rowBytes;
        picture.bgr.insert(picture.bgr.end(), source, source + rowBytes);
    }
    return picture;
}

Picture ShownPattern(VideoCodecId codec, uint32_t width, uint32_t height, uint32_t index, uint32_t seed,
                     bool fieldStacked)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> seen(rowBytes * height);
    DrawTestPattern(seen.data(), width, height, index, seed);
    // As coded: the odd rows' field, then the even rows'.
    std::vector<uint8_t> coded(seen.size());
    for (uint32_t row = 0; row < height; ++row) {
        // With height 480, coded row 0 takes pattern row 1, row 239 takes row 479, and row 240
        // takes row 0.
        const uint32_t source = !fieldStacked ? row : row < height / 2 ? 2 * row + 1 : 2 * (row - height / 2);
        memcpy(coded.data() + row * rowBytes, seen.data() + source * rowBytes, rowBytes);
    }
    DecodedFrame frame;
    if (!AllocateFramePixels(&frame)) {
        return Picture{};
    }
    frame.width = width;
    frame.height = height;
    frame.codec = codec;
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t stored = VideoCodecIsTopDown(codec) ? row : height - 1 - row;
        memcpy(frame.pixels + stored * rowBytes, coded.data() + row * rowBytes, rowBytes);
    }
    // Bit 15 is passed only for field-stacked pictures, so the same call either weaves or leaves
    // the rows.
    AdjustFrameForView(&frame, fieldStacked ? kTavOptionFlagBit15 : 0, false, 0, 0);
    const Picture picture = UprightPicture(frame);
    FreeFramePixels(&frame);
    return picture;
}

double PicturePsnr(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.bgr.size() != b.bgr.size() || a.bgr.empty()) {
        return 0;
    }
    double squared = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) {
        const double difference = static_cast<double>(a.bgr[i]) - b.bgr[i];
        squared += difference * difference;
    }
    const double mean = squared / static_cast<double>(a.bgr.size());
    // Identical pictures score 99 in place of an infinite ratio; mismatched or empty pictures
    // score 0.
    return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}
