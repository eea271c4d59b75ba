/*
 * Serves small key-frame pictures on a one-thread job runner. Ask stores a group's asks under the
 * lock and starts a serving job only when none runs; Serve takes asks, hover first, and Answer
 * looks in memory, then the cache database, then decodes. Deliver queues each answer and posts
 * TakeAnswers to the window's thread, which hands it on only if no load or clear has come since.
 * Load and Clear bump the generation and replace the shared Source, while a job still answering
 * keeps its old Source alive through its own shared_ptr.
 */
#include "app/PictureSupply.h"

#include "pictures/KeyFramePictures.h"
#include "pictures/PictureCache.h"
#include "platform/ThreadNiceness.h"
#include "recording/MediaFileMng.h"
#include "recording/RecordingIdentity.h"
#include "store/CacheDatabase.h"

namespace {

// The serving thread's niceness, set once as Serve starts.
constexpr int32_t kPictureNiceness = 5;

}  // namespace

// What one load reads, opened by the serving thread when first asked.
struct PictureSupply::Source {
    RecordingSet set;
    std::string mediaPath;
    std::string indexPath;
    // tried makes the open happen once per Source; a failed open is kept and returned to every
    // later ask.
    bool tried = false;
    int32_t opened = kPictureNotOpen;
    std::string identity;   // empty: the cache is not used
    CacheDatabase cache;
    KeyFramePictures pictures;

    int32_t Open()
    {
        if (tried) {
            return opened;
        }
        tried = true;
        // The reader opens the set when one was loaded, else the single recording.
        opened = pictures.Open([this](MediaFileMng& reader) {
            return set.parts.empty() ? reader.Open(mediaPath.c_str(), indexPath.c_str()) : reader.OpenSet(set, false);
        });
        // The cache is used only when the recording opened and its identity could be worked out
        // (0); otherwise the identity is emptied and Answer skips the cache.
        if (opened == kPictureOk &&
            (set.parts.empty() ? RecordingIdentity(mediaPath, indexPath, &identity) : RecordingSetIdentity(set, &identity)) ==
                0) {
            cache.Open();
        } else {
            identity.clear();
        }
        return opened;
    }
};

PictureSupply::PictureSupply(QObject* parent) : QObject(parent) {}

PictureSupply::~PictureSupply()
{
    // The runner stops before the members go, since its job calls Serve on this object.
    runner.Shutdown();
}

void PictureSupply::SetReceiver(int32_t group, Receiver receiver)
{
    if (group >= 0 && group < kPictureGroups) {
        receivers[group] = std::move(receiver);
    }
}

void PictureSupply::Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath)
{
    auto loaded = std::make_shared<Source>();
    if (set != nullptr) {
        loaded->set = *set;
    }
    loaded->mediaPath = mediaPath;
    loaded->indexPath = indexPath;
    std::lock_guard<std::mutex> guard(lock);
    // Answers already queued from the old source carry the old generation and are dropped by
    // TakeAnswers.
    ++generation;
    source = std::move(loaded);
    for (auto& group : asks) {
        group.clear();
    }
    memory.clear();
    memoryAt.clear();
    // decoded counts from the load; Clear leaves it as it is.
    decoded = 0;
}

void PictureSupply::Clear()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        ++generation;
        source.reset();
        for (auto& group : asks) {
            group.clear();
        }
        memory.clear();
        memoryAt.clear();
    }
    // The picture being made ends the serving, and with it the last hold on the recording's files.
    WaitIdle();
}

void PictureSupply::Ask(int32_t group, std::vector<PictureAsk> wanted)
{
    if (group < 0 || group >= kPictureGroups) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        asks[group].assign(wanted.begin(), wanted.end());
        // Only one serving job at a time: a running job finds the new asks by itself; no source or
        // no asks starts nothing.
        if (serving || source == nullptr || asks[group].empty()) {
            return;
        }
        serving = true;
    }
    StartServing();
}

void PictureSupply::StartServing()
{
    // A refused job resets serving and wakes WaitIdle, or later asks would never start a job
    // again.
    const int32_t id = runner.AddForgotten([this](JobProgress& progress) { return Serve(progress); });
    if (id == kJobRefused) {
        std::lock_guard<std::mutex> guard(lock);
        serving = false;
        idle.notify_all();
    }
}

int64_t PictureSupply::Decoded() const
{
    std::lock_guard<std::mutex> guard(lock);
    return decoded;
}

void PictureSupply::WaitIdle()
{
    std::unique_lock<std::mutex> guard(lock);
    idle.wait(guard, [this] { return !serving; });
}

int32_t PictureSupply::Serve(JobProgress& progress)
{
    // Below playback's threads, above the motion index's: a hover waits for nothing else.
    SetThisThreadNiceness(kPictureNiceness);
    for (;;) {
        int32_t group = 0;
        PictureAsk ask;
        std::shared_ptr<Source> from;
        uint64_t asked = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            const int32_t next = !asks[kPictureGroupHover].empty() ? kPictureGroupHover : kPictureGroupBoard;
            // next is the board only when the hover group is empty, so an empty next means both
            // groups are done.
            if (progress.cancel.load() || source == nullptr || asks[next].empty()) {
                serving = false;
                idle.notify_all();
                return 0;
            }
            group = next;
            ask = asks[next].front();
            asks[next].pop_front();
            // The copied shared_ptr keeps this Source open even if Load or Clear replaces it
            // meanwhile; asked tags the answer with the current generation.
            from = source;
            asked = generation;
        }
        SmallPicture picture;
        // Answered outside the lock, so new asks can replace the queues while a picture is made.
        const int32_t result = Answer(*from, ask, &picture);
        Deliver(asked, group, ask.tag, result, std::move(picture));
    }
}

int32_t PictureSupply::Answer(Source& from, const PictureAsk& ask, SmallPicture* picture)
{
    const int32_t opened = from.Open();
    if (opened != kPictureOk) {
        return opened;
    }
    int32_t record = -1;
    int64_t keyTime = -1;
    const int32_t found = from.pictures.FindKeyFrame(ask.channel, ask.time, &record, &keyTime);
    if (found != kPictureOk) {
        // The channel alone lets the receiver show a placeholder for it.
        picture->channel = ask.channel;
        return found;
    }
    // Keyed by the key frame's record, so two times that land on the same key frame share one
    // picture.
    const MemoryKey key{ask.channel, record, ask.width};
    if (FromMemory(key, picture)) {
        return kPictureOk;
    }
    if (!from.identity.empty() &&
        LoadCachedPicture(from.cache, from.identity, ask.channel, record, ask.width, picture)) {
        Remember(key, *picture);
        return kPictureOk;
    }
    const int32_t made = from.pictures.Make(record, ask.width, picture);
    if (made != kPictureOk) {
        // What is known of the picture, for its placeholder.
        picture->channel = ask.channel;
        picture->record = record;
        picture->time = keyTime;
        return made;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // Only real decodes are counted, not memory or cache hits.
        ++decoded;
    }
    if (!from.identity.empty()) {
        KeepPicture(from.cache, from.identity, *picture);
    }
    Remember(key, *picture);
    return kPictureOk;
}

bool PictureSupply::FromMemory(const MemoryKey& key, SmallPicture* picture)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = memoryAt.find(key);
    if (found == memoryAt.end()) {
        return false;
    }
    // splice moves the entry to the front without invalidating the iterator held in memoryAt.
    memory.splice(memory.begin(), memory, found->second);
    *picture = found->second->second;
    return true;
}

void PictureSupply::Remember(const MemoryKey& key, const SmallPicture& picture)
{
    std::lock_guard<std::mutex> guard(lock);
    // A picture already remembered is left where it is.
    if (memoryAt.count(key) != 0) {
        return;
    }
    memory.emplace_front(key, picture);
    memoryAt[key] = memory.begin();
    // Past 600 pictures the one used longest ago, at the back, is forgotten.
    if (memory.size() > kPicturesInMemory) {
        memoryAt.erase(memory.back().first);
        memory.pop_back();
    }
}

void PictureSupply::Deliver(uint64_t asked, int32_t group, int32_t tag, int32_t result, SmallPicture picture)
{
    // Handed over under the lock; the window's thread is only told that something waits, by name,
    // so nothing but the lock passes between the threads.
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Only the answer that finds the queue empty posts TakeAnswers; later ones are taken by
        // that same call, which empties the whole queue.
        first = answered.empty();
        answered.push_back(Answered{asked, group, tag, result, std::move(picture)});
    }
    if (first) {
        QMetaObject::invokeMethod(this, "TakeAnswers", Qt::QueuedConnection);
    }
}

void PictureSupply::TakeAnswers()
{
    std::deque<Answered> taken;
    uint64_t current = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The queue is swapped out under the lock and the receivers are called after it is
        // released.
        taken.swap(answered);
        current = generation;
    }
    for (const Answered& answer : taken) {
        // Answers from an older load, or for a group with no receiver, are dropped.
        if (answer.generation == current && receivers[answer.group]) {
            receivers[answer.group](answer.tag, answer.result, answer.picture);
        }
    }
}
