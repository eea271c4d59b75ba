// Small pictures of the open recording's key frames for the window (the timeline's hover, the
// storyboard), made on a job runner of their own beside playback: from memory when made lately,
// else from the cache, else decoded (and then kept in both). What is asked comes in groups: a
// group's new asks replace its old ones, the hover's group is served before the board's, and each
// picture reaches the group's receiver on the user-interface thread in the order asked.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "pictures/SmallPicture.h"
#include "playback/JobRunner.h"
#include "recording/RecordingSet.h"

constexpr int32_t kPictureGroupHover = 0;
constexpr int32_t kPictureGroupBoard = 1;
constexpr int32_t kPictureGroups = 2;

// Pictures kept in memory, the latest used first.
constexpr size_t kPicturesInMemory = 600;

struct PictureAsk {
    int32_t channel = 0;   // as the index records name it
    int64_t time = 0;      // the key frame at or before it
    int32_t width = 160;
    int32_t tag = 0;       // the asker's own, handed back with the picture
};

class PictureSupply : public QObject {
    Q_OBJECT

public:
    // `result` is kPictureOk with the picture, or why there is none.
    using Receiver = std::function<void(int32_t tag, int32_t result, const SmallPicture& picture)>;

    explicit PictureSupply(QObject* parent = nullptr);
    ~PictureSupply() override;

    void SetReceiver(int32_t group, Receiver receiver);
    // What opened: a set, or with `set` null the recording. Forgets every ask and picture.
    void Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath);
    // Forgets what was loaded; returns once its files are closed.
    void Clear();
    // Replaces the group's asks with `asks`, served in this order.
    void Ask(int32_t group, std::vector<PictureAsk> asks);

    // Pictures decoded since the load (not from memory or the cache), for the tests.
    int64_t Decoded() const;
    // Waits until every ask has been answered (tests, benchmarks).
    void WaitIdle();

private:
    struct Source;
    using MemoryKey = std::tuple<int32_t, int32_t, int32_t>;   // channel, record, width

    // The serving job: answers the asks until none is left.
    int32_t Serve(JobProgress& progress);
    int32_t Answer(Source& source, const PictureAsk& ask, SmallPicture* picture);
    bool FromMemory(const MemoryKey& key, SmallPicture* picture);
    void Remember(const MemoryKey& key, const SmallPicture& picture);
    void Deliver(uint64_t generation, int32_t group, int32_t tag, int32_t result, SmallPicture picture);
    void StartServing();
    // The window's thread: hands what was answered to the receivers.
    Q_INVOKABLE void TakeAnswers();

    struct Answered {
        uint64_t generation = 0;
        int32_t group = 0;
        int32_t tag = 0;
        int32_t result = 0;
        SmallPicture picture;
    };

    JobRunner runner{1};
    Receiver receivers[kPictureGroups];

    mutable std::mutex lock;   // everything below
    std::condition_variable idle;
    uint64_t generation = 0;   // a load or a clear: asks and answers of an older one are dropped
    std::shared_ptr<Source> source;
    std::deque<PictureAsk> asks[kPictureGroups];
    std::deque<Answered> answered;   // made, not yet handed to the receivers
    bool serving = false;
    int64_t decoded = 0;
    std::list<std::pair<MemoryKey, SmallPicture>> memory;   // the latest used first
    std::map<MemoryKey, std::list<std::pair<MemoryKey, SmallPicture>>::iterator> memoryAt;
};
