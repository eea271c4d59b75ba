// "Export channel…": asks which cameras (the view's own checked), the range (the whole recording,
// or between two wall-clock times: the timeline's marked range when there is one) and the output
// file (a path proposed at once, following the choices until the user writes one), with a caption
// track, a time-lapse of the key frames or only the motion the window's search found, then
// queues the export. With the window's queue the dialog closes and the queue's panel
// shows the export; with a queue of its own it shows the progress and a cancel button itself.
// Playback goes on meanwhile: an export reads the recording through its own file handles.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "export/ChannelExport.h"

class ExportQueue;
class QCheckBox;
class QListWidget;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class ExportChannelDialog : public QDialog {
    Q_OBJECT

public:
    // `captionTime`: the view's current time in UTC hundredths since 1970, or -1; it prefills
    // both ends of the range.
    ExportChannelDialog(const std::string& mediaPath, int32_t channel, int64_t captionTime, QWidget* parent = nullptr);
    ~ExportChannelDialog() override;
    // Exports from the set the views play instead of the one recording.
    void SetRecordings(const RecordingSet& set);
    // The cameras to choose from (channel numbers, in the grid's order); the view's stays checked.
    void SetCameras(const std::vector<int32_t>& channels);
    // Queues on `shared` (the window's) instead of a queue of the dialog's own: Export then
    // closes the dialog.
    void SetQueue(ExportQueue* shared);
    // A name for the output from the recording's name, the range and a lone camera.
    std::string SuggestedFileName() const;

    // Prefills a marked range: "From a time to a time", between `from` and `to`.
    void SetRange(int64_t from, int64_t to);
    // The motion search's results, offered as "Only the motion found"; `source` says for the
    // sidecar how they were found. None: the option is off and cannot be chosen.
    void SetMotionStretches(const std::vector<ExportStretch>& stretches, const std::string& source);

    // The request the controls describe now.
    ExportRequest Request() const;
    // Queues the export; false when one of this dialog's is queued or running, or the request is
    // incomplete (then `status` says why).
    bool Start();
    // Cancels this dialog's export, queued or running.
    void Cancel();
    bool Running() const;
    // The result of the last export that ended, and its code.
    int32_t LastCode() const { return lastCode; }
    const ExportResult& LastResult() const { return lastResult; }

    QRadioButton* wholeChannel = nullptr;
    QRadioButton* timeRange = nullptr;
    QDateTimeEdit* fromTime = nullptr;
    QDateTimeEdit* toTime = nullptr;
    QListWidget* cameras = nullptr;    // checkable items, each with its channel number as data
    QCheckBox* splitFiles = nullptr;   // one file per camera
    QCheckBox* withAudio = nullptr;    // off and disabled under a time-lapse
    QCheckBox* captions = nullptr;     // a caption track with the recorder's time
    QCheckBox* keyFramesOnly = nullptr;   // a time-lapse of the key frames
    QDoubleSpinBox* lapseFps = nullptr;   // its pictures a second
    QCheckBox* onlyMotion = nullptr;   // only the stretches given; with several cameras a file each
    QDoubleSpinBox* motionPad = nullptr;  // seconds before and after each stretch
    QLineEdit* outputPath = nullptr;
    QPushButton* browse = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;

signals:
    void finishedExport(int code);

protected:
    void reject() override;

private:
    void OnBrowse();
    void OnCancelButton();
    void OnQueueChanged();
    void OnJobEnded(int id, int code);
    void SetRunning(bool runs);
    // Enables each control as the export's state and the choices made allow.
    void FollowChoices();
    std::vector<int32_t> CheckedChannels() const;
    // Fills the output path with a proposal for the cameras and range checked now, unless the
    // user has put a path of their own there.
    void ProposeOutput();

    std::string mediaPath;
    // Exported from in place of `mediaPath` when the views play a set.
    RecordingSet recordings;
    int32_t channel;
    std::string confirmedPath;   // the last path the save dialog gave
    std::string proposedPath;    // the last path proposed; "" before the first
    ExportQueue* queue = nullptr;   // the window's, or one of the dialog's own
    bool sharedQueue = false;
    int32_t jobId = 0;              // this dialog's last export in the queue
    int32_t lastCode = 0;
    ExportResult lastResult;
    bool running = false;           // the dialog's own export runs: its controls wait
    std::vector<ExportStretch> motionStretches;
    std::string motionSource;
    // What the user chose before a time-lapse took the audio away, and before "only the motion
    // found" split the files.
    bool audioChoice = false;
    bool splitChoice = false;
};
