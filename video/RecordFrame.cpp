#include "video/RecordFrame.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "Tav/TavPacketUtil.h"
#include "recording/IndexRecord.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordWalk.h"
#include "video/CameraFeed.h"

namespace {

// The recording read as a view is fed it: every record's whole packet through the packet
// reader, so that what the reader reports of damaged packets on the way back is what it reports
// while playing.
class FedPackets : public WalkSource {
public:
    FedPackets(MediaFileMng& manager, uint8_t* packet) : manager(manager), packet(packet) {}
    int32_t RecordAt(int32_t position, IndexRecord* record) override
    {
        length = manager.ReadAt(position, packet);
        *record = manager.record;
        return length == kMediaIndexFailed ? kMediaIndexFailed : 0;
    }
    // The record was read last: its packet is in the buffer.
    int32_t HeaderAt(int32_t, uint32_t, uint8_t* header) override
    {
        if (length <= 0) {
            return kMediaReadFailed;
        }
        std::copy_n(packet, kTavHeaderSize, header);
        return 0;
    }
    int32_t PartOf(int32_t position) override { return manager.PartOf(position); }
    int32_t RecordCount() override { return manager.RecordCount(); }

private:
    MediaFileMng& manager;
    uint8_t* packet;
    int32_t length = 0;
};

}  // namespace

int32_t DecodeRecordFrame(MediaFileMng& manager, int32_t recordNumber, CameraFeed* view, RecordFrameInfo* info)
{
    *info = RecordFrameInfo{};
    info->records = manager.RecordCount();
    if (recordNumber < 0 || recordNumber >= info->records) {
        return kRecordFrameBeyondEnd;
    }
    std::vector<uint8_t> packet(kMediaReadCapacity);
    const int32_t read = manager.ReadAt(recordNumber, packet.data());
    info->kind = manager.record.kind;
    if (!IndexKindIsVideo(info->kind)) {
        return kRecordFrameNotVideo;
    }
    if (read <= 0) {
        info->failedRecord = recordNumber;
        return kRecordFrameUnreadable;
    }
    info->type = packet[0];
    info->channelNumber = TavGetChannelNumber(packet.data());
    if (!TavIsVideo(packet.data())) {
        return kRecordFrameNotVideo;
    }

    // Back to the channel's last key frame, then forwards through the channel's video. Another
    // channel's damaged packet is no concern of this one's view.
    std::vector<int32_t> feed;
    GroupWalkRule rule{info->channelNumber};
    rule.maxPictures = INT32_MAX;
    rule.onePart = false;
    rule.matchHeader = true;
    const auto take = [&feed](int32_t position, uint32_t, const uint8_t*) { feed.push_back(position); };
    FedPackets source(manager, packet.data());
    const int32_t walked = WalkBackToKeyFrame(source, recordNumber, rule, take, &info->keyRecord, &info->failedRecord);
    if (walked == kMediaReadFailed || walked == kMediaIndexFailed) {
        if (info->failedRecord < 0) {
            info->failedRecord = recordNumber;
        }
        return kRecordFrameUnreadable;
    }
    if (walked != 0) {
        return kRecordFrameNoKeyFrame;
    }
    for (auto position = feed.rbegin(); position != feed.rend(); ++position) {
        const int32_t length = manager.ReadAt(*position, packet.data());
        if (length <= 0) {
            info->failedRecord = *position;
            return kRecordFrameUnreadable;
        }
        bool captionChanged = false;
        info->decodeResult = view->TakeVideo(packet.data(), static_cast<uint32_t>(length), FeedSettings{}, &captionChanged);
    }
    if (info->decodeResult == kFeedPacketDropped) {
        return kRecordFrameDropped;
    }
    if (info->decodeResult < 0 || view->FrameLayout().width == 0 || view->FrameLayout().height == 0) {
        return kRecordFrameNotDecoded;
    }
    return kRecordFrameOk;
}
