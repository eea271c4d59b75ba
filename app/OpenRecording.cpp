// Opening a recording: what plays stopped, the recording (or set) opened by the player core, the
// position slider ranged over the index, and the timeline and events read for it.
#include <QLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "app/CKvrPlayerDlg.h"
#include "app/EventsController.h"
#include "app/MotionController.h"
#include "app/CaseController.h"
#include "app/OpenMessages.h"
#include "app/PictureSupply.h"
#include "app/StoryboardController.h"
#include "app/TimelineController.h"
#include "app/TimelineHover.h"
#include "platform/FreedMemory.h"
#include "recording/IndexPath.h"
#include "resources/ResourceIds.h"
#include "ui/shell/Dialogs.h"

void CKvrPlayerDlg::StopPlaybackThread()
{
    // The timeline's summary and the event index read the recording too: a stop leaves no file open.
    if (m_timeline != nullptr) {
        m_timeline->StopLoading();
        m_events->StopLoading();
        m_motion->StopLoading();
        m_pictures->Clear();
        m_case->StopReading();
    }
    if (m_session != nullptr) {
        m_session->Stop();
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
    m_strMediaPath = path;
    m_strIndexPath = IndexPathFor(path);
    m_bSet = 0;
    m_recordingSet = RecordingSet{};
    OpenAnew();
}

void CKvrPlayerDlg::OpenAnew()
{
    ShowSetTitle();
    StopPlaybackThread();
    // Opened anew (it may have grown since): its summary and events are read again. Only Play
    // after Stop keeps them.
    m_strPanelsMedia.clear();
    StartPlayback();
    // What played before (its views' pictures, its decoders) is freed by now, and what opened has
    // what it needs: the rest goes back to the system rather than staying with the allocator.
    ReturnFreedMemory();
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
    const std::string text = SetOpeningText(set, built == 0);
    if (!text.empty()) {
        ShowWarningMessage(this, text);
    }
    if (built != 0) {
        return;   // nothing that could be opened: what plays stays
    }
    m_recordingSet = std::move(set);
    m_bSet = 1;
    m_strMediaPath = m_recordingSet.parts.front().mediaPath;
    m_strIndexPath = m_recordingSet.parts.front().indexPath;
    OpenAnew();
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
    const int32_t opened = m_session == nullptr ? kSessionNoEngine
                           : m_bSet != 0         ? m_session->OpenSet(m_recordingSet)
                                                 : m_session->Open(m_strMediaPath);
    if (opened != 0) {
        if (m_timeline != nullptr) {
            m_timeline->Clear();
            m_events->Clear();
            m_motion->Clear();
            m_storyboard->Clear();
            m_case->Clear();
        }
        m_strPanelsMedia.clear();
        // The reader knows why it refused the recording: the box says so beneath its old text.
        const RecordingFailure failure = m_session != nullptr ? m_session->Reader().Failure() : RecordingFailure{};
        ShowWarningMessage(this, FailureMessage(LoadResourceString(kStringInvalidFile), failure));
        return -1;
    }
    {
        const QSignalBlocker blocker(m_sliderPosition);
        m_sliderPosition->setRange(0, m_session->Reader().RecordCount());
        m_sliderPosition->setValue(0);
    }
    m_bOpened = 1;
    const bool openedAnew = m_strPanelsMedia != RecordingKey();   // not Play after Stop
    LoadPanels();
    if (m_bSet == 0 && openedAnew) {
        // A set's were told with the set's other problems; a lone recording's once as it opens.
        const std::string cut = CutRecordingsText(m_session->Reader().Set());
        if (!cut.empty()) {
            ShowWarningMessage(this, cut);
        }
    }
    return 0;
}

int32_t CKvrPlayerDlg::CameraCount() const
{
    const int32_t views = m_wndCameraWindow.viewCount.load();
    if (m_bOpened == 0 || m_session == nullptr) {
        return views;
    }
    return std::max(std::min(m_session->Reader().channelCount, views), 0);
}

void CKvrPlayerDlg::LoadPanels()
{
    if (m_timeline == nullptr) {
        return;
    }
    // Play after Stop opens the same recording again: what was read of it stands.
    const std::string key = RecordingKey();
    const bool same = m_strPanelsMedia == key;
    m_strPanelsMedia = key;
    const RecordingSet* set = m_bSet != 0 ? &m_recordingSet : nullptr;
    m_timeline->Load(set, m_strMediaPath, m_strIndexPath, CameraCount(), same);
    // The cameras in the grid's order: view i shows the i-th channel of the sorted list.
    const MediaFileMng& recording = m_session->Reader();
    std::vector<int32_t> cameras(recording.channels, recording.channels + CameraCount());
    m_events->Load(set, m_strMediaPath, m_strIndexPath, cameras, same);
    m_pictures->Load(set, m_strMediaPath, m_strIndexPath);
    m_hover->SetCameras(cameras);
    m_storyboard->SetCameras(cameras);
    m_case->Load(set, m_strMediaPath, m_strIndexPath, cameras, same);
    m_motion->Load(set, m_strMediaPath, m_strIndexPath, std::move(cameras), same);
    layout()->activate();
}
