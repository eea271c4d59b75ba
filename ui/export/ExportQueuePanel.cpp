#include "ui/export/ExportQueuePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "export/ExportCuts.h"
#include "export/ExportWarnings.h"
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
            text += QStringLiteral("; unit %1 channel %2 has no pictures in the range")
                        .arg(channel / 4)
                        .arg(channel % 4 + 1);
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

}  // namespace

ExportQueuePanel::ExportQueuePanel(ExportQueue* queue, QWidget* parent)
    : QWidget(parent, Qt::Tool), queue(queue)
{
    setWindowTitle(QStringLiteral("Exports"));
    setMinimumWidth(420);
    rows = new QVBoxLayout(this);
    rows->addStretch(1);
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
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    row.title = new QLabel(box);
    row.title->setWordWrap(true);
    row.progress = new QProgressBar(box);
    row.progress->setRange(0, kProgressScale);
    row.cancel = new QPushButton(QStringLiteral("Cancel"), box);
    row.openFolder = new QPushButton(QStringLiteral("Open folder"), box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(row.progress, 1);
    buttons->addWidget(row.cancel);
    buttons->addWidget(row.openFolder);
    layout->addWidget(row.title);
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
        row.title->setText(QStringLiteral("%1\n%2").arg(QString::fromStdString(job.title), StateText(job)));
        const bool waiting = job.state == ExportJobState::kQueued || job.state == ExportJobState::kRunning;
        const int value = job.state == ExportJobState::kDone ? kProgressScale
                          : job.state == ExportJobState::kRunning && job.total > 0
                              ? static_cast<int>(job.done * kProgressScale / job.total)
                              : 0;
        row.progress->setValue(value);
        row.cancel->setVisible(waiting);
        row.openFolder->setVisible(job.state == ExportJobState::kDone);
    }
    if (added) {
        show();
        raise();
    }
}
