// Exports waiting their turn: each request runs as a job of the core's job runner after the one
// before it, so several can be asked for at once while playback goes on. The window's thread
// polls the job's status, and hears of every change through `changed`.
// A cancelled or failed export leaves nothing behind; one cancelled before its turn never starts.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "export/ChannelExport.h"
#include "playback/JobRunner.h"

class QTimer;

enum class ExportJobState { kQueued, kRunning, kDone, kFailed, kCancelled };

struct ExportJob {
    int32_t id = 0;
    std::string title;                 // what the queue's panel calls it
    ExportRequest request;
    ExportJobState state = ExportJobState::kQueued;
    ExportStage stage = ExportStage::HashingRecording;
    int64_t done = 0;                  // progress of the running stage
    int64_t total = 0;
    int32_t code = kExportOk;          // once ended
    ExportResult result;
};

// "Copying the channel", and so on: what an export is doing, for a progress bar.
const char* ExportStageText(ExportStage stage);

class ExportQueue : public QObject {
    Q_OBJECT

public:
    explicit ExportQueue(QObject* parent = nullptr);
    ~ExportQueue() override;

    // Queues `request`; it starts at once when nothing runs. Its id.
    int32_t Add(const ExportRequest& request, const std::string& title);
    // A queued export is dropped; a running one is asked to stop (it ends as cancelled).
    void Cancel(int32_t id);
    // Every queued and running export cancelled, and the running one waited for.
    void CancelAll();
    // Something queued or running.
    bool Busy() const;
    const std::vector<ExportJob>& Jobs() const { return jobs; }
    // Null for an id it does not hold.
    const ExportJob* Job(int32_t id) const;

signals:
    void changed();
    void jobEnded(int id, int code);

private:
    ExportJob* FindJob(int32_t id);
    void StartNext();
    void OnTick();
    void EndRunning();

    std::vector<ExportJob> jobs;
    int32_t nextId = 1;
    int32_t runningId = 0;             // 0: none
    JobRunner runner{1};
    int32_t runnerJob = 0;             // the running export's job
    // Written by the job before it ends, read once the runner says it has ended.
    int32_t workerCode = 0;
    ExportResult workerResult;
    QTimer* ticker = nullptr;
};
