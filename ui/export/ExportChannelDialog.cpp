/*
 * Builds the export dialog and turns its controls into an ExportRequest for an ExportQueue, either
 * the dialog's own or the window's shared one given through SetQueue. With its own queue the
 * dialog stays open, follows the job's progress through the queue's changed signal and reports the
 * outcome in its status line. With the shared queue it accepts as soon as the job is added, and it
 * only forwards the end code. FollowChoices keeps each control's enabled state in step with the
 * choices and with `running`. ProposeOutput keeps rewriting the output path only while the field
 * still holds its last proposal.
 */
#include "ui/export/ExportChannelDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <cmath>

#include "recording/CameraName.h"
#include "ui/export/ExportQueue.h"
#include "ui/export/ProposedExportPath.h"
#include "ui/shell/Dialogs.h"

namespace {

// The progress bar runs from 0 to 1000, which gives tenths of a percent.
constexpr int kProgressScale = 1000;
constexpr double kDefaultPadSeconds = 2;
// The most padding, in seconds, that the motion spin box accepts.
constexpr double kMostPadSeconds = 600;

QDateTime FromHundredths(int64_t hundredths)
{
    // Times here are hundredths of a second since the epoch in UTC: 12345 becomes 123450 ms.
    return QDateTime::fromMSecsSinceEpoch(hundredths * 10, Qt::UTC);
}

int64_t ToHundredths(const QDateTime& time)
{
    // Integer division drops the last millisecond digit: 1234567 ms becomes 123456 hundredths.
    return time.toMSecsSinceEpoch() / 10;
}

QDateTimeEdit* TimeEdit(const QDateTime& time, QWidget* parent)
{
    auto* edit = new QDateTimeEdit(time, parent);
    edit->setTimeSpec(Qt::UTC);
    // The editor shows milliseconds, but only hundredths reach the request.
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz 'UTC'"));
    return edit;
}

// The file name of a path without its folder and extension.
std::string BaseName(const std::string& path)
{
    // Only '/' is taken as a folder separator.
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A leading dot keeps the name whole: "/a/.hidden" stays ".hidden", while "/a/rec.mp4" gives
    // "rec".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// While `hold`, `box` is set to `held`, the user's own choice kept in `choice`; after, it is given back.
void HoldCheck(QCheckBox* box, bool hold, bool held, bool* choice)
{
    // Holding stores the box's current state and then forces `held`; releasing restores the stored
    // state.
    if (hold) {
        *choice = box->isChecked();
        box->setChecked(held);
    } else {
        box->setChecked(*choice);
    }
}

QDoubleSpinBox* SpinBox(double least, double most, int decimals, double value, QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(least, most);
    spin->setDecimals(decimals);
    spin->setValue(value);
    return spin;
}

}  // namespace

ExportChannelDialog::ExportChannelDialog(const std::string& mediaPath, int32_t channel, int64_t captionTime,
                                         QWidget* parent)
    : QDialog(parent), mediaPath(mediaPath), channel(channel)
{
    setWindowTitle(QStringLiteral("Export"));
    // A negative caption time means none, and both ends of the range then start at the current UTC
    // time.
    const QDateTime start = captionTime >= 0 ? FromHundredths(captionTime) : QDateTime::currentDateTimeUtc();
    wholeChannel = new QRadioButton(QStringLiteral("The whole recording"), this);
    timeRange = new QRadioButton(QStringLiteral("From a time to a time"), this);
    wholeChannel->setChecked(true);
    fromTime = TimeEdit(start, this);
    toTime = TimeEdit(start, this);
    cameras = new QListWidget(this);
    cameras->setMaximumHeight(120);
    // Until SetCameras is given the grid's cameras, the list holds only the dialog's own channel,
    // checked.
    SetCameras({channel});
    splitFiles = new QCheckBox(QStringLiteral("One file for each camera"), this);
    withAudio = new QCheckBox(QStringLiteral("With each camera's audio"), this);
    captions = new QCheckBox(QStringLiteral("Caption track with the recorder's time"), this);
    captions->setChecked(true);
    keyFramesOnly = new QCheckBox(QStringLiteral("Time-lapse of key frames only"), this);
    lapseFps = SpinBox(kExportLeastLapseFps, kExportMostLapseFps, 2, kExportDefaultLapseFps, this);
    lapseFps->setSuffix(QStringLiteral(" pictures a second"));
    onlyMotion = new QCheckBox(QStringLiteral("Only the motion found"), this);
    motionPad = SpinBox(0, kMostPadSeconds, 1, kDefaultPadSeconds, this);
    outputPath = new QLineEdit(this);
    outputPath->setPlaceholderText(QStringLiteral("FILE.mkv or FILE.mp4"));
    browse = new QPushButton(QStringLiteral("Browse…"), this);
    progress = new QProgressBar(this);
    progress->setRange(0, kProgressScale);
    status = new QLabel(this);
    status->setWordWrap(true);
    exportButton = new QPushButton(QStringLiteral("Export"), this);
    exportButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Close"), this);
    setMinimumWidth(520);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Cameras"), cameras);
    form->addRow(splitFiles);
    form->addRow(wholeChannel);
    form->addRow(timeRange);
    form->addRow(QStringLiteral("From"), fromTime);
    form->addRow(QStringLiteral("To"), toTime);
    form->addRow(withAudio);
    form->addRow(captions);
    auto* lapseRow = new QHBoxLayout;
    lapseRow->addWidget(keyFramesOnly);
    lapseRow->addWidget(lapseFps);
    lapseRow->addStretch(1);
    form->addRow(lapseRow);
    auto* motionRow = new QHBoxLayout;
    motionRow->addWidget(onlyMotion);
    motionRow->addWidget(motionPad);
    motionRow->addWidget(new QLabel(QStringLiteral("seconds before and after"), this));
    motionRow->addStretch(1);
    form->addRow(motionRow);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(outputPath, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("Save as"), fileRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress);
    layout->addWidget(status);
    layout->addLayout(buttons);

    // SetQueue(nullptr) gives the dialog a queue of its own. Running and Start read `queue`, so
    // one must exist before any button can be pressed.
    SetQueue(nullptr);
    connect(browse, &QPushButton::clicked, this, &ExportChannelDialog::OnBrowse);
    connect(exportButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(cancelButton, &QPushButton::clicked, this, &ExportChannelDialog::OnCancelButton);
    // Choosing a time range enables the two time editors.
    connect(timeRange, &QRadioButton::toggled, this, &ExportChannelDialog::FollowChoices);
    // A time-lapse carries no sound; only the motion found is a file per camera.
    connect(keyFramesOnly, &QCheckBox::toggled, this, [this](bool on) {
        // Turning the time-lapse on stores the audio box's state and unchecks it; turning it off
        // restores that state.
        HoldCheck(withAudio, on, false, &audioChoice);
        FollowChoices();
        ProposeOutput();
    });
    connect(onlyMotion, &QCheckBox::toggled, this, [this](bool on) {
        // Motion-only forces one file per camera and keeps the user's own choice for when it is
        // turned off.
        HoldCheck(splitFiles, on, true, &splitChoice);
        FollowChoices();
        ProposeOutput();
    });
    // Sets the starting enabled states: the time editors are off while the whole recording is
    // chosen, and motion-only is off until stretches exist.
    FollowChoices();
    // The proposed name follows the cameras and the range until the user writes one.
    connect(cameras, &QListWidget::itemChanged, this, &ExportChannelDialog::ProposeOutput);
    connect(timeRange, &QRadioButton::toggled, this, &ExportChannelDialog::ProposeOutput);
    connect(fromTime, &QDateTimeEdit::dateTimeChanged, this, &ExportChannelDialog::ProposeOutput);
    connect(toTime, &QDateTimeEdit::dateTimeChanged, this, &ExportChannelDialog::ProposeOutput);
    // The first proposal is made once every control that ProposeOutput reads exists.
    ProposeOutput();
}

ExportChannelDialog::~ExportChannelDialog()
{
    // A queue of the dialog's own goes with it, cancelling what runs; the window's goes on.
    if (!sharedQueue && queue != nullptr) {
        // Nothing it reports reaches a dialog being taken down.
        disconnect(queue, nullptr, this, nullptr);
        queue->CancelAll();
    }
}

void ExportChannelDialog::SetCameras(const std::vector<int32_t>& channels)
{
    {
        // With signals blocked, each item's setCheckState does not fire itemChanged and run
        // ProposeOutput; it runs once after the loop.
        const QSignalBlocker blocker(cameras);
        cameras->clear();
        for (int32_t each : channels) {
            auto* item = new QListWidgetItem(QString::fromStdString(CameraName(each)), cameras);
            item->setToolTip(QString::fromStdString(CameraAddress(each)));
            // The channel number is stored in UserRole, and CheckedChannels reads it back from
            // there.
            item->setData(Qt::UserRole, each);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(each == channel ? Qt::Checked : Qt::Unchecked);
        }
    }
    ProposeOutput();
}

void ExportChannelDialog::SetRecordings(const RecordingSet& set)
{
    recordings = set;
    ProposeOutput();
}

void ExportChannelDialog::ProposeOutput()
{
    // A name the user typed or chose stays.
    if (outputPath == nullptr || outputPath->text().toStdString() != proposedPath) {
        return;
    }
    // The proposal is remembered, so a later edit by the user can be told apart from it.
    proposedPath = ProposedExportPath(Request(), SuggestedFileName(), ProposalFolders());
    outputPath->setText(QString::fromStdString(proposedPath));
}

void ExportChannelDialog::SetQueue(ExportQueue* shared)
{
    // If the dialog's own queue is busy, its job keeps running and the dialog stays on it,
    // ignoring `shared`; if the queue is idle, it is deleted.
    if (queue != nullptr && !sharedQueue) {
        if (queue->Busy()) {
            return;   // the dialog's own export runs: it stays where it is
        }
        delete queue;
    } else if (queue != nullptr) {
        // A shared queue belongs to the window, so it is only disconnected, never deleted.
        disconnect(queue, nullptr, this, nullptr);
    }
    sharedQueue = shared != nullptr;
    queue = shared != nullptr ? shared : new ExportQueue(this);
    // The old queue's job id means nothing on the new queue.
    jobId = 0;
    connect(queue, &ExportQueue::changed, this, &ExportChannelDialog::OnQueueChanged);
    connect(queue, &ExportQueue::jobEnded, this, &ExportChannelDialog::OnJobEnded);
}

std::vector<int32_t> ExportChannelDialog::CheckedChannels() const
{
    std::vector<int32_t> checked;
    for (int i = 0; i < cameras->count(); ++i) {
        const QListWidgetItem* item = cameras->item(i);
        if (item->checkState() == Qt::Checked) {
            checked.push_back(item->data(Qt::UserRole).toInt());
        }
    }
    return checked;
}

std::string ExportChannelDialog::SuggestedFileName() const
{
    // A set of several parts takes the set's name; otherwise the media file's base name is used.
    std::string name = recordings.parts.size() > 1 ? recordings.name : BaseName(mediaPath);
    if (name.empty()) {
        name = "export";
    }
    if (timeRange->isChecked()) {
        const QString from = fromTime->dateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // When both ends fall on the same day, the end keeps only HHmmss.
        const QString to = toTime->dateTime().toString(fromTime->date() == toTime->date()
                                                           ? QStringLiteral("HHmmss")
                                                           : QStringLiteral("yyyyMMdd-HHmmss"));
        name += "_" + from.toStdString() + "_" + to.toStdString();
    }
    const std::vector<int32_t> checked = CheckedChannels();
    if (checked.size() == 1) {
        // Channel 6 gives "_u1c3": 6 / 4 = 1 and 6 % 4 + 1 = 3.
        name += "_u" + std::to_string(checked[0] / 4) + "c" + std::to_string(checked[0] % 4 + 1);
    }
    if (keyFramesOnly->isChecked()) {
        name += "-lapse";
    }
    if (onlyMotion->isChecked()) {
        name += "-motion";
    }
    // The suggested name always ends in .mkv, even though .mp4 is also offered.
    return name + ".mkv";
}

void ExportChannelDialog::SetRange(int64_t from, int64_t to)
{
    fromTime->setDateTime(FromHundredths(from));
    toTime->setDateTime(FromHundredths(to));
    timeRange->setChecked(true);
}

void ExportChannelDialog::SetMotionStretches(const std::vector<ExportStretch>& stretches, const std::string& source)
{
    motionStretches = stretches;
    motionSource = source;
    if (stretches.empty()) {
        onlyMotion->setChecked(false);
    }
    onlyMotion->setToolTip(QString::fromStdString(source));
    FollowChoices();
}

ExportRequest ExportChannelDialog::Request() const
{
    ExportRequest request;
    request.mediaPath = mediaPath;
    request.recordings = recordings;
    const std::vector<int32_t> checked = CheckedChannels();
    // The first checked channel is used, or -1 when none is checked, which Start refuses.
    request.channel = checked.empty() ? -1 : checked.front();
    // Channels and split are set only for more than one camera; a single camera leaves them at the
    // request's defaults.
    if (checked.size() > 1) {
        request.channels = checked;
        request.split = splitFiles->isChecked();
    }
    // Exporting the whole recording leaves both times at the request's defaults.
    if (timeRange->isChecked()) {
        request.fromTime = ToHundredths(fromTime->dateTime());
        request.toTime = ToHundredths(toTime->dateTime());
    }
    request.audio = withAudio->isChecked();
    request.captions = captions->isChecked();
    request.keyFramesOnly = keyFramesOnly->isChecked();
    request.lapseFps = lapseFps->value();
    if (onlyMotion->isChecked()) {
        request.onlyStretches = true;
        request.stretches = motionStretches;
        // The padding is converted from seconds to hundredths: 2.5 becomes 250.
        request.stretchPad = std::llround(motionPad->value() * 100);
        request.stretchSource = motionSource;
    }
    request.outPath = outputPath->text().toStdString();
    // A file the user chose to replace in the save dialog may be replaced; a typed name never.
    request.force = !confirmedPath.empty() && confirmedPath == request.outPath;
    request.toolName = "kvrplayer";
    request.toolVersion = KVR_VERSION;
    return request;
}

bool ExportChannelDialog::Running() const
{
    // A job that the queue no longer holds counts as not running.
    const ExportJob* job = queue->Job(jobId);
    return job != nullptr && (job->state == ExportJobState::kQueued || job->state == ExportJobState::kRunning);
}

bool ExportChannelDialog::Start()
{
    if (Running()) {
        return false;
    }
    const ExportRequest request = Request();
    if (request.channel < 0) {
        status->setText(QStringLiteral("Choose at least one camera."));
        return false;
    }
    if (request.outPath.empty()) {
        status->setText(QStringLiteral("Choose the file to export to."));
        return false;
    }
    const std::vector<int32_t> checked = CheckedChannels();
    // Several cameras give a title such as "3 cameras to /path/out.mkv".
    const std::string what = checked.size() == 1 ? CameraName(checked.front())
                                                 : std::to_string(checked.size()) + " cameras";
    const std::string title = what + " to " + request.outPath;
    jobId = queue->Add(request, title);
    if (sharedQueue) {
        // On the window's queue the dialog closes at once, and OnJobEnded then only emits
        // finishedExport.
        accept();
        return true;
    }
    // On its own queue the controls stay locked and Close becomes Cancel until OnJobEnded.
    SetRunning(true);
    status->setText(QStringLiteral("Exporting…"));
    return true;
}

void ExportChannelDialog::Cancel()
{
    queue->Cancel(jobId);
}

void ExportChannelDialog::OnBrowse()
{
    FileDialogRequest request;
    request.save = true;
    request.filter = "Matroska Files (*.mkv)|*.mkv|MP4 Files (*.mp4)|*.mp4|";
    request.defaultExtension = "mkv";
    // The dialog opens on the proposed (or typed) path: its folder and its name.
    request.initialName = outputPath->text().isEmpty() ? SuggestedFileName() : outputPath->text().toStdString();
    request.confirmOverwrite = true;
    std::string path;
    if (ShowFileDialog(this, request, &path)) {
        // The path approved by the overwrite prompt is remembered, and Request sets force only
        // while the field still holds exactly this path.
        confirmedPath = path;
        outputPath->setText(QString::fromStdString(path));
    }
}

void ExportChannelDialog::OnCancelButton()
{
    // While a job runs, the button reads Cancel and stops the job; otherwise it closes the dialog.
    if (Running()) {
        Cancel();
    } else {
        reject();
    }
}

void ExportChannelDialog::reject()
{
    // Closing ends the dialog's own export first: nothing is left half-written. One on the window's
    // queue goes on in its panel.
    if (!sharedQueue && Running()) {
        queue->CancelAll();
    }
    QDialog::reject();
}

void ExportChannelDialog::OnQueueChanged()
{
    const ExportJob* job = queue->Job(jobId);
    // On a shared queue the progress is shown elsewhere; the bar here follows only a job that is
    // running.
    if (sharedQueue || job == nullptr || job->state != ExportJobState::kRunning) {
        return;
    }
    // For 37 done of 200, the bar is set to 185, which is 18.5 %.
    progress->setValue(job->total > 0 ? static_cast<int>(job->done * kProgressScale / job->total) : 0);
    progress->setFormat(QStringLiteral("%1: %p%").arg(QString::fromLatin1(ExportStageText(job->stage))));
}

void ExportChannelDialog::OnJobEnded(int id, int code)
{
    const ExportJob* job = queue->Job(id);
    // Ends of other jobs on a shared queue are ignored, and the job must still be in the queue for
    // its result to be read.
    if (id != jobId || job == nullptr) {
        return;
    }
    lastCode = code;
    lastResult = job->result;
    if (sharedQueue) {
        emit finishedExport(lastCode);
        return;
    }
    SetRunning(false);
    if (lastCode == kExportOk) {
        progress->setValue(kProgressScale);
        progress->setFormat(QStringLiteral("Done"));
        status->setText(QStringLiteral("Exported %1 frames (records %2 to %3) to %4; the chain of custody is in %5.")
                            .arg(lastResult.videoFrames)
                            .arg(lastResult.firstRecord)
                            .arg(lastResult.lastRecord)
                            .arg(QString::fromStdString(lastResult.outPath))
                            .arg(QString::fromStdString(lastResult.sidecarPath)));
        // The proposal exists now: the next export is proposed a name of its own.
        ProposeOutput();
    } else if (lastCode == kExportCanceled) {
        progress->setValue(0);
        progress->setFormat(QStringLiteral("Cancelled"));
        status->setText(QStringLiteral("Export cancelled: nothing was written."));
    } else {
        // The bar says that it failed, not that it stands at 0 %.
        progress->setValue(0);
        progress->setFormat(QStringLiteral("Failed"));
        status->setText(QStringLiteral("Export failed: %1").arg(QString::fromStdString(lastResult.message)));
    }
    emit finishedExport(lastCode);
}

void ExportChannelDialog::SetRunning(bool runs)
{
    running = runs;
    cancelButton->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    FollowChoices();
}

void ExportChannelDialog::FollowChoices()
{
    // While running, every control is locked; the others also follow the box they depend on.
    const bool free = !running;
    for (QWidget* control : std::initializer_list<QWidget*>{cameras, wholeChannel, timeRange, captions, keyFramesOnly,
                                                            outputPath, browse, exportButton}) {
        control->setEnabled(free);
    }
    fromTime->setEnabled(free && timeRange->isChecked());
    toTime->setEnabled(free && timeRange->isChecked());
    withAudio->setEnabled(free && !keyFramesOnly->isChecked());
    lapseFps->setEnabled(free && keyFramesOnly->isChecked());
    onlyMotion->setEnabled(free && !motionStretches.empty());
    motionPad->setEnabled(free && onlyMotion->isChecked());
    // Under motion-only, HoldCheck has checked this box, and it stays greyed until motion-only is
    // turned off.
    splitFiles->setEnabled(free && !onlyMotion->isChecked());
}
