#include "ui/export/ExportQueuePanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "export/ExportCuts.h"
#include "export/ExportWarnings.h"
#include "recording/CameraName.h"
#include "ui/export/ExportQueue.h"
#include "ui/shell/Dialogs.h"

namespace {

constexpr int kProgressScale = 1000;

// The folder of a path ("." for a bare name).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

QString StateText(const ExportJob& job)
{
    switch (job.state) {
    case ExportJobState::kQueued:
        return QStringLiteral("Waiting");
    case ExportJobState::kRunning:
        return QString::fromLatin1(ExportStageText(job.stage));
    case ExportJobState::kDone: {
        // "Done" alone only when every picture of the range is in the export.
        QString text = ExportLeftOutFootage(job.result) ? QStringLiteral("Done, with pictures left out: %1 frames")
                                                        : QStringLiteral("Done: %1 frames");
        text = text.arg(job.result.videoFrames);
        for (const int32_t channel : job.result.channelsWithoutVideo) {
            text += QStringLiteral("; %1 has no pictures in the range")
                        .arg(QString::fromStdString(CameraName(channel)));
        }
        for (const std::string& warning : ExportWarnings(job.request, job.result)) {
            text += QStringLiteral("\n") + QString::fromStdString(warning);
        }
        for (const ExportCut& cut : job.result.cuts) {
            text += QStringLiteral("\n") + QString::fromStdString(ExportCutText(cut));
        }
        return text;
    }
    case ExportJobState::kCancelled:
        return QStringLiteral("Cancelled: nothing was written");
    case ExportJobState::kFailed:
        return QStringLiteral("Failed: %1").arg(QString::fromStdString(job.result.message));
    }
    return QString();
}

// A failure in red: it must not pass for an export still waiting.
void ShowFailed(QLabel* label, bool failed)
{
    QPalette palette;   // nothing set: the window's own colours
    if (failed) {
        palette.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    }
    label->setPalette(palette);
}

}  // namespace

ExportQueuePanel::ExportQueuePanel(ExportQueue* queue, QWidget* parent)
    : QWidget(parent, Qt::Window), queue(queue)
{
    // A window of its own rather than a tool window: the window manager minimizes a tool window
    // (transient for the player) together with the player. Its parent still keeps it usable
    // beside the modal player and takes it down with the player.
    setWindowTitle(QStringLiteral("Exports"));
    auto* list = new QWidget;
    rows = new QVBoxLayout(list);
    rows->addStretch(1);
    // The rows keep the height their wrapped texts need; the list scrolls when they do not fit.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setMinimumWidth(360);
    resize(520, 360);
    connect(queue, &ExportQueue::changed, this, &ExportQueuePanel::OnChanged);
}

const ExportQueuePanel::Row* ExportQueuePanel::RowOf(int32_t id) const
{
    const auto found = rowOfJob.find(id);
    return found != rowOfJob.end() ? &found->second : nullptr;
}

void ExportQueuePanel::AddRow(int32_t id)
{
    Row row;
    auto* box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(box);
    row.box = box;
    row.title = new QLabel(box);
    row.title->setWordWrap(true);
    QFont bold = row.title->font();
    bold.setBold(true);
    row.title->setFont(bold);
    row.state = new QLabel(box);
    row.state->setWordWrap(true);
    row.state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row.progress = new QProgressBar(box);
    row.progress->setRange(0, kProgressScale);
    row.cancel = new QPushButton(QStringLiteral("Cancel"), box);
    row.openFolder = new QPushButton(QStringLiteral("Open folder"), box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(row.progress, 1);
    buttons->addStretch(0);   // keeps the buttons right when the bar is hidden
    buttons->addWidget(row.cancel);
    buttons->addWidget(row.openFolder);
    layout->addWidget(row.title);
    layout->addWidget(row.state);
    layout->addLayout(buttons);
    rows->insertWidget(rows->count() - 1, box);
    connect(row.cancel, &QPushButton::clicked, this, [this, id] { queue->Cancel(id); });
    connect(row.openFolder, &QPushButton::clicked, this, [this, id] {
        if (const ExportJob* job = queue->Job(id)) {
            OpenFolder(FolderOf(job->request.outPath));
        }
    });
    rowOfJob[id] = row;
}

void ExportQueuePanel::OnChanged()
{
    bool added = false;
    for (const ExportJob& job : queue->Jobs()) {
        if (rowOfJob.find(job.id) == rowOfJob.end()) {
            AddRow(job.id);
            added = true;
        }
        const Row& row = rowOfJob[job.id];
        row.title->setText(QString::fromStdString(job.title));
        row.state->setText(StateText(job));
        ShowFailed(row.state, job.state == ExportJobState::kFailed);
        // A bar only while there is progress to show: an ended export says how it ended instead.
        const bool running = job.state == ExportJobState::kRunning;
        row.progress->setVisible(running);
        row.progress->setValue(running && job.total > 0 ? static_cast<int>(job.done * kProgressScale / job.total) : 0);
        row.cancel->setVisible(running || job.state == ExportJobState::kQueued);
        row.openFolder->setVisible(job.state == ExportJobState::kDone);
    }
    if (added) {
        show();
        raise();
    }
}
