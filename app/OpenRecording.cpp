// Opening a recording: the playback thread stopped, both files opened and scanned (which makes the
// views and registers their handlers), the position slider ranged over the index and a new run
// of the playback thread started.
#include <QSignalBlocker>
#include <QSlider>

#include "app/CKvrPlayerDlg.h"
#include "playback/PlaybackEngine.h"
#include "playback/QelSmartControlThread.h"
#include "playback/QelSmartHandler.h"
#include "recording/IndexPath.h"
#include "recording/RecordTimes.h"
#include "resources/ResourceIds.h"
#include "ui/events/EventsPanel.h"
#include "ui/shell/Dialogs.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

std::string SetProblemsText(const std::vector<SetProblem>& problems, bool othersOpened)
{
    std::string text = othersOpened ? "These recordings could not be opened and are left out:\n"
                                    : "No recording could be opened:\n";
    constexpr size_t kListed = 20;
    for (size_t i = 0; i < problems.size() && i < kListed; ++i) {
        text += "\n" + problems[i].path + ": " + problems[i].reason;
    }
    if (problems.size() > kListed) {
        text += "\n... and " + std::to_string(problems.size() - kListed) + " more";
    }
    return text;
}

// The recordings whose footage ends before their index does; "" when there is none.
std::string CutRecordingsText(const RecordingSet& set)
{
    const std::vector<std::string> lines = SetCutLines(set);
    if (lines.empty()) {
        return std::string();
    }
    std::string text = lines.size() == 1 ? "This recording is damaged and plays up to where its footage ends:\n"
                                         : "These recordings are damaged and play up to where their footage ends:\n";
    for (const std::string& line : lines) {
        text += "\n" + line;
    }
    return text;
}

}  // namespace

void CKvrPlayerDlg::StopPlaybackThread()
{
    // The timeline's summary and the event index read the recording too: a stop leaves no file open.
    if (m_timeline != nullptr) {
        m_timeline->StopLoading();
    }
    if (m_events != nullptr) {
        m_events->StopLoading();
    }
    PlaybackEngine* engine = m_pPlaybackEngine;
    if (engine == nullptr || engine->controlThread == nullptr) {
        return;
    }
    QelSmartControlThread* control = engine->controlThread;
    if (control->Status() != kThreadStopped) {
        control->EndThread();
        control->WaitThreadEnd();
    }
}

void CKvrPlayerDlg::OpenRecording(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    if (IsSetFolder(path)) {
        OpenRecordings({path});
        return;
    }
    const std::string mediaPath = path;
    m_strMediaPath = mediaPath;
    m_strIndexPath = IndexPathFor(mediaPath);
    m_bSet = 0;
    m_recordingSet = RecordingSet{};
    ShowSetTitle();
    StopPlaybackThread();
    // Opened anew (it may have grown since): its summary and events are read again. Only Play
    // after Stop keeps them.
    m_strTimelineMedia.clear();
    StartPlayback();
}

void CKvrPlayerDlg::OpenRecordings(const std::vector<std::string>& paths)
{
    if (paths.size() == 1 && !IsSetFolder(paths.front())) {
        OpenRecording(paths.front());
        return;
    }
    RecordingSet set;
    const int32_t built = OpenSetArguments(paths, &set, nullptr);
    // One message for everything wrong with the set: what is left out, and what is cut short.
    std::string cuts = built == 0 ? CutRecordingsText(set) : std::string();
    if (!set.problems.empty()) {
        std::string text = SetProblemsText(set.problems, built == 0);
        if (!cuts.empty()) {
            text += "\n\n" + cuts;
        }
        ShowWarningMessage(this, text);
    } else if (!cuts.empty()) {
        ShowWarningMessage(this, cuts);
    } else if (built != 0) {
        ShowWarningMessage(this, "No recording was found: there is no .kvr file directly in " + set.name + ".");
    }
    if (built != 0) {
        return;   // nothing that could be opened: what plays stays
    }
    m_recordingSet = std::move(set);
    m_bSet = 1;
    m_strMediaPath = m_recordingSet.parts.front().mediaPath;
    m_strIndexPath = m_recordingSet.parts.front().indexPath;
    ShowSetTitle();
    StopPlaybackThread();
    m_strTimelineMedia.clear();
    StartPlayback();
}

void CKvrPlayerDlg::ShowSetTitle()
{
    QString title = QString::fromLatin1(MainDialogTemplate().caption);
    if (m_bSet != 0) {
        title += QStringLiteral(" - %1 (%2 recordings)")
                     .arg(QString::fromStdString(m_recordingSet.name))
                     .arg(m_recordingSet.parts.size());
    }
    setWindowTitle(title);
}

int32_t CKvrPlayerDlg::OpenRecordTimes(RecordTimes* times) const
{
    if (m_bSet != 0) {
        return times->OpenSet(m_recordingSet);
    }
    return times->Open(m_strMediaPath.c_str(), m_strIndexPath.c_str());
}

std::string CKvrPlayerDlg::RecordingKey() const
{
    std::string key = m_strMediaPath;
    if (m_bSet != 0) {
        for (const SetPart& part : m_recordingSet.parts) {
            key += '\n' + part.mediaPath;
        }
    }
    return key;
}

int32_t CKvrPlayerDlg::StartPlayback()
{
    PlaybackEngine* engine = m_pPlaybackEngine;
    MediaFileMng* recording = engine != nullptr && engine->smartHandler != nullptr ? &engine->smartHandler->mediaFileMng : nullptr;
    const bool opened = recording != nullptr &&
                        (m_bSet != 0 ? recording->OpenSet(m_recordingSet)
                                     : recording->Open(m_strMediaPath.c_str(), m_strIndexPath.c_str())) >= 0;
    if (engine == nullptr || engine->smartHandler == nullptr || engine->controlThread == nullptr || !opened) {
        if (m_timeline != nullptr) {
            m_timeline->Clear();
        }
        if (m_events != nullptr) {
            m_events->Clear();
        }
        m_strTimelineMedia.clear();
        ShowWarningMessage(this, LoadResourceString(kStringInvalidFile));
        return -1;
    }
    QelSmartHandler* handler = engine->smartHandler;
    {
        const QSignalBlocker blocker(m_sliderPosition);
        m_sliderPosition->setRange(0, handler->mediaFileMng.RecordCount());
        m_sliderPosition->setValue(0);
    }
    engine->controlThread->SetSmartHandler(handler);
    engine->controlThread->BeginThread();
    m_bOpened = 1;
    const bool openedAnew = m_strTimelineMedia != RecordingKey();   // not Play after Stop
    LoadTimeline();
    if (m_bSet == 0 && openedAnew) {
        // A set's were told with the set's other problems; a lone recording's once as it opens.
        const std::string cut = CutRecordingsText(handler->mediaFileMng.Set());
        if (!cut.empty()) {
            ShowWarningMessage(this, cut);
        }
    }
    return 0;
}
