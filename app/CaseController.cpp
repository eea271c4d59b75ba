/*
 * Keeps one case file for whatever recording or set is open, and the bookmarks in it. Load starts
 * a background job on `runner`: it works out the recording's identity, opens or creates the
 * default case for it, queues ShowBookmarks back to the window's thread, then hashes each part's
 * media and index file into the case's sources. Each use of `file` happens under `lock`, because
 * runner jobs (hashing, outputs, reports) use it from other threads. Bookmark changes come from
 * the panel and key bindings, and each one redraws the panel and the timeline strip. SaveCaseTo,
 * OpenCaseFrom and MakeReportAt wait for the runner to go idle before touching the file.
 */
#include "app/CaseController.h"

#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/KeyBinding.h"
#include "app/TimelineController.h"
#include "app/ViewSeeker.h"
#include "export/Sha256.h"
#include "platform/DebugOutput.h"
#include "platform/ThreadNiceness.h"
#include "recording/RecordingIdentity.h"
#include "report/CaseReport.h"
#include "ui/bookmarks/BookmarkDialog.h"
#include "ui/bookmarks/BookmarksPanel.h"
#include "ui/shell/Dialogs.h"
#include "ui/timeline/TimelineStrip.h"

namespace {

constexpr char kBookmarksShownKey[] = "view/bookmarks";
constexpr char kCaseFilter[] = "Case Files (*.kvrcase)|*.kvrcase|";
// Hashing and reports wait for playback's threads.
constexpr int32_t kCaseNiceness = 10;

// The last component of the path, for example "cam.kvr" from "/rec/cam.kvr". A lone recording's
// case is titled with it.
std::string BaseName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// The controller is a child of `window`, so it is deleted with it. The panel is made under
// `parent`.
CaseController::CaseController(QWidget* window, QWidget* parent, TimelineController* timeline, ViewSeeker* seeker,
                               std::function<int32_t()> selectedView, std::function<int64_t()> playhead)
    : QObject(window),
      window(window),
      panel(new BookmarksPanel(parent)),
      timeline(timeline),
      seeker(seeker),
      selectedView(std::move(selectedView)),
      playhead(std::move(playhead)),
      part(panel, kBookmarksShownKey, false)
{
    // The panel's signals carry a bookmark id. They reach the same handlers that the key bindings
    // below use.
    connect(panel, &BookmarksPanel::activated, this, [this](qint64 id) { GoToBookmark(id); });
    connect(panel, &BookmarksPanel::editAsked, this, [this](qint64 id) { EditBookmark(id); });
    connect(panel, &BookmarksPanel::removeAsked, this, [this](qint64 id) { RemoveBookmark(id); });
    connect(panel, &BookmarksPanel::closeClicked, this, [this] { SetShown(false); });
    BindKeys(window, {QKeySequence(Qt::CTRL | Qt::Key_B)}, [this] { AddBookmarkHere(true); });
    BindKeys(window, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)}, [this] { SetShown(!part.Shown()); });
    BindKeys(window, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right)}, [this] { GoToAdjacent(1); });
    BindKeys(window, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left)}, [this] { GoToAdjacent(-1); });
}

CaseController::~CaseController()
{
    // Shut down before the members go, because queued jobs capture `this` and use `file`, `lock`
    // and `recordings`.
    runner.Shutdown();
}

bool CaseController::Shown() const
{
    return part.Shown();
}

void CaseController::SetShown(bool show)
{
    // shownChanged is emitted only when part.SetShown reports true.
    if (part.SetShown(show)) {
        emit shownChanged(show);
    }
}

void CaseController::InBackground(std::function<void()> work)
{
    // Each job lowers its own thread's priority before the work, and always reports 0.
    runner.AddForgotten([work = std::move(work)](JobProgress&) {
        SetThisThreadNiceness(kCaseNiceness);
        work();
        return 0;
    });
}

bool CaseController::AddHashed(const std::string& path, const std::atomic<bool>* cancel,
                               const std::function<void(CaseFile&, const std::string&, int64_t)>& add)
{
    // Hashed without the lock: a recording of gigabytes never holds the window's bookmarks up.
    std::string sha256;
    int64_t size = 0;
    // 0 is success. -2 is taken as a stop, and any other failure skips just this file. For
    // example, an unreadable index file still lets the next part be hashed.
    const int32_t hashed = Sha256OfFile(path, &sha256, &size, cancel);
    if (hashed != 0) {
        return hashed != -2;   // a file that cannot be read is passed over; a stop ends it all
    }
    // The lock is taken only after hashing. If Clear closed the case meanwhile, the hash is
    // dropped rather than written into whatever opens next.
    std::lock_guard<std::mutex> guard(lock);
    if (file.IsOpen()) {
        add(file, sha256, size);
    }
    return true;
}

void CaseController::Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath,
                          std::vector<int32_t> lanes, bool same)
{
    // Returns early only when the same recording comes back and its sources were fully logged into
    // an open case. A stopped hash leaves sourcesLogged false, so that run starts over.
    if (same && sourcesLogged.load() && !CasePath().empty()) {
        return;   // Play after Stop: the opening is in the case already
    }
    // Stops and waits for the previous recording's job first, so it cannot add sources to the case
    // opened here.
    Clear();
    cameras = std::move(lanes);
    if (set != nullptr) {
        recordings = *set;
    } else {
        // A lone recording becomes a one-part set, so the loop below hashes its media and index
        // like any set part.
        BuildRecordingSet({mediaPath}, std::string(), &recordings);
    }
    // The job works on its own copy, since the window's thread may reset `recordings` in Clear
    // while it runs.
    const RecordingSet opened = recordings;
    const bool lone = set == nullptr;
    runner.AddForgotten([this, opened, lone, mediaPath, indexPath](JobProgress& progress) {
        SetThisThreadNiceness(kCaseNiceness);
        std::string identity;
        if ((lone ? RecordingIdentity(mediaPath, indexPath, &identity) : RecordingSetIdentity(opened, &identity)) != 0) {
            return 0;   // files that cannot be read: no case
        }
        if (!OpenCaseOf(identity, lone ? BaseName(mediaPath) : opened.name)) {
            return 0;   // the review goes on without a case
        }
        // Queued, because the job runs off the window's thread, where the panel and the strip
        // live.
        QMetaObject::invokeMethod(this, "ShowBookmarks", Qt::QueuedConnection);
        for (const SetPart& part : opened.parts) {
            for (const std::string& each : {part.mediaPath, part.indexPath}) {
                if (!AddHashed(each, &progress.cancel, [&each](CaseFile& open, const std::string& sha256, int64_t size) {
                        open.AddSource(CaseSource{each, size, sha256});
                    })) {
                    return 0;
                }
            }
        }
        // Set only after every part was hashed without a stop.
        sourcesLogged.store(true);
        return 0;
    });
}

bool CaseController::OpenCaseOf(const std::string& identity, const std::string& title)
{
    std::lock_guard<std::mutex> guard(lock);
    // An empty default path leaves the result at kCaseCannotOpen, so no case is kept.
    const std::string path = DefaultCasePath(identity);
    std::error_code missing;
    int32_t result = kCaseCannotOpen;
    if (!path.empty() && std::filesystem::exists(path, missing)) {
        // An existing case is opened. A new one is created with the title and identity, so
        // OpenCaseFrom can later compare identities.
        result = file.Open(path, true);
    } else if (!path.empty()) {
        CaseInfo info;
        info.title = title;
        info.identity = identity;
        result = file.Create(path, info);
    }
    if (result != kCaseOk) {
        // A damaged or foreign file there is left as it is.
        DebugOutputString(("Case not kept: " + (file.Problem().empty() ? path : file.Problem()) + "\n").c_str());
        file.Close();
        return false;
    }
    return true;
}

void CaseController::StopReading()
{
    // Cancel alone would not do: InBackground work ignores the cancel flag, so waiting lets it
    // finish before the caller goes on.
    runner.CancelAll();
    runner.WaitIdle();
}

void CaseController::Clear()
{
    // Jobs are stopped before the case closes, so none is left holding an outdated case.
    StopReading();
    sourcesLogged.store(false);
    {
        std::lock_guard<std::mutex> guard(lock);
        file.Close();
    }
    recordings = RecordingSet{};
    // With the case closed, this empties the panel and the timeline's marks.
    ShowBookmarks();
}

void CaseController::WaitIdle()
{
    runner.WaitIdle();
}

std::string CaseController::CasePath()
{
    std::lock_guard<std::mutex> guard(lock);
    return file.IsOpen() ? file.Path() : std::string();
}

std::vector<CaseBookmark> CaseController::Bookmarks()
{
    std::vector<CaseBookmark> bookmarks;
    std::lock_guard<std::mutex> guard(lock);
    if (file.IsOpen()) {
        file.Bookmarks(&bookmarks);
    }
    return bookmarks;
}

void CaseController::ShowBookmarks()
{
    // Copied under the lock; the panel and strip are then filled without holding it.
    const std::vector<CaseBookmark> bookmarks = Bookmarks();
    panel->SetBookmarks(bookmarks, cameras);
    std::vector<TimelineMark> marks;
    for (const CaseBookmark& bookmark : bookmarks) {
        // The end is kept at or after the start. For example, first 500 and last 0 becomes a mark
        // from 500 to 500.
        marks.push_back(TimelineMark{0, bookmark.first, std::max(bookmark.last, bookmark.first), bookmark.title});
    }
    timeline->Strip()->SetBookmarks(std::move(marks));
    emit bookmarksChanged();
}

void CaseController::AddBookmarkHere(bool ask)
{
    CaseBookmark bookmark;
    int64_t from = -1;
    int64_t to = -1;
    // A range marked on the timeline wins over the playhead. Without either, first stays -1 and
    // nothing is added.
    if (timeline->MarkedRange(&from, &to)) {
        bookmark.first = from;
        bookmark.last = to;
    } else {
        bookmark.first = playhead ? playhead() : -1;
    }
    if (bookmark.first < 0 || CasePath().empty()) {
        return;
    }
    const int32_t selected = selectedView ? selectedView() : -1;
    // The selected view's index is mapped through `cameras` to a channel. An index outside it adds
    // no channel.
    if (selected >= 0 && selected < static_cast<int32_t>(cameras.size())) {
        bookmark.channels.push_back(cameras[static_cast<size_t>(selected)]);
    }
    if (ask) {
        BookmarkDialog dialog(bookmark, cameras, window);
        // A cancelled dialog adds nothing.
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        bookmark = dialog.Bookmark();
    } else if (bookmark.title.empty()) {
        bookmark.title = "Bookmark";
    }
    AddBookmark(&bookmark);
}

int32_t CaseController::AddBookmark(CaseBookmark* bookmark)
{
    int32_t result = kCaseNotOpen;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (file.IsOpen()) {
            result = file.AddBookmark(bookmark);
        }
    }
    ShowBookmarks();
    // Selects whatever id the bookmark holds once file.AddBookmark has been given it. The panel is
    // redrawn first, so the row exists.
    panel->Select(bookmark->id);
    return result;
}

int32_t CaseController::ChangeBookmark(const CaseBookmark& bookmark)
{
    int32_t result = kCaseNotOpen;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (file.IsOpen()) {
            result = file.ChangeBookmark(bookmark);
        }
    }
    ShowBookmarks();
    return result;
}

int32_t CaseController::RemoveBookmark(int64_t id)
{
    int32_t result = kCaseNotOpen;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (file.IsOpen()) {
            result = file.RemoveBookmark(id);
        }
    }
    ShowBookmarks();
    return result;
}

void CaseController::EditBookmark(int64_t id)
{
    for (const CaseBookmark& bookmark : Bookmarks()) {
        if (bookmark.id == id) {
            BookmarkDialog dialog(bookmark, cameras, window);
            if (dialog.exec() == QDialog::Accepted) {
                ChangeBookmark(dialog.Bookmark());
            }
            return;
        }
    }
}

void CaseController::GoToBookmark(int64_t id)
{
    for (const CaseBookmark& bookmark : Bookmarks()) {
        // Acts only while the seeker reports a recording open. Otherwise the panel keeps its
        // selection.
        if (bookmark.id == id && seeker != nullptr && seeker->Opened()) {
            panel->Select(id);
            seeker->ToTime(bookmark.first, true);
            return;
        }
    }
}

void CaseController::GoToAdjacent(int32_t direction)
{
    // With no playhead, `now` is -1: forward goes to the first bookmark, and back finds none.
    const int64_t now = playhead ? playhead() : -1;
    const std::vector<CaseBookmark> bookmarks = Bookmarks();   // in order of first time
    const CaseBookmark* target = nullptr;
    for (const CaseBookmark& bookmark : bookmarks) {
        // For bookmarks at 100, 200 and 300 with now at 200, forward picks 300 and back picks 100.
        // A bookmark exactly at now is skipped both ways.
        if (direction > 0 && bookmark.first > now) {
            target = &bookmark;
            break;
        }
        if (direction < 0 && bookmark.first < now) {
            target = &bookmark;   // the last before
        }
    }
    if (target != nullptr) {
        GoToBookmark(target->id);
    }
}

void CaseController::NoteOutput(const std::string& kind, const std::string& path)
{
    // Hashed in the background with no cancel. It is recorded only if a case is still open when
    // the hash ends.
    InBackground([this, kind, path] {
        AddHashed(path, nullptr, [&](CaseFile& open, const std::string& sha256, int64_t size) {
            open.AddOutput(CaseOutput{kind, path, size, sha256});
        });
    });
}

int32_t CaseController::SaveCaseTo(const std::string& path, std::string* problem)
{
    // Waits so no job writes into the case while it is copied.
    runner.WaitIdle();
    std::lock_guard<std::mutex> guard(lock);
    if (!file.IsOpen()) {
        *problem = "No case is open.";
        return kCaseNotOpen;
    }
    const std::string from = file.Path();
    // Closed before copying, and the copy is reopened after, so later bookmarks and logs go to the
    // copy and not the default case.
    file.Close();
    std::error_code failed;
    std::filesystem::copy_file(from, path, std::filesystem::copy_options::overwrite_existing, failed);
    // Whatever the copy did, the review goes on in a case that is whole: the copy, else the old one.
    if (failed || file.Open(path, true) != kCaseOk) {
        *problem = failed ? path + ": " + failed.message() : file.Problem();
        // Falls back to the case in use before. The problem already reported stays in `problem`.
        file.Open(from, true);
        return kCaseCannotOpen;
    }
    // The log entry goes into the copy, naming the case it came from.
    file.Log("case saved as", "from " + from);
    return kCaseOk;
}

int32_t CaseController::OpenCaseFrom(const std::string& path, std::string* problem)
{
    runner.WaitIdle();
    CaseFile other;
    // Opened apart with false and closed again only to read its info, so the case in use stays
    // open until the check passes.
    const int32_t opened = other.Open(path, false);
    if (opened != kCaseOk) {
        *problem = other.Problem();
        return opened;
    }
    CaseInfo theirs;
    CaseInfo ours;
    other.Info(&theirs);
    other.Close();
    {
        std::lock_guard<std::mutex> guard(lock);
        if (file.IsOpen()) {
            file.Info(&ours);
            // A case whose identity is empty accepts any file. With no case open, any readable
            // case file is taken.
            if (!ours.identity.empty() && theirs.identity != ours.identity) {
                *problem = path + " is the case of another recording.";
                return kCaseBadInput;
            }
        }
        const std::string before = file.IsOpen() ? file.Path() : std::string();
        file.Close();
        if (file.Open(path, true) != kCaseOk) {
            *problem = file.Problem();
            if (!before.empty()) {
                // On failure the case that was open before is reopened, if there was one.
                file.Open(before, true);
            }
            return kCaseCannotOpen;
        }
    }
    ShowBookmarks();
    return kCaseOk;
}

int32_t CaseController::MakeReportAt(const std::string& path, std::string* problem)
{
    runner.WaitIdle();
    std::lock_guard<std::mutex> guard(lock);
    if (!file.IsOpen()) {
        *problem = "No case is open.";
        return kCaseNotOpen;
    }
    // Any report failure comes back as kCaseFailed, with the reason left in `problem`.
    return WriteCaseReport(file, recordings, path, problem) == kReportOk ? kCaseOk : kCaseFailed;
}

void CaseController::ShowReportProblem()
{
    std::string problem;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Swapping takes the message and clears it, so each failure is shown once.
        problem.swap(reportProblem);
    }
    if (!problem.empty()) {
        ShowWarningMessage(window, problem);
    }
}

void CaseController::SaveCaseAs()
{
    FileDialogRequest request;
    request.save = true;
    request.filter = kCaseFilter;
    request.defaultExtension = "kvrcase";
    request.confirmOverwrite = true;
    std::string path;
    std::string problem;
    // A cancelled file dialog does nothing. Only a failed save shows a warning.
    if (ShowFileDialog(window, request, &path) && SaveCaseTo(path, &problem) != kCaseOk) {
        ShowWarningMessage(window, problem);
    }
}

void CaseController::OpenCase()
{
    FileDialogRequest request;
    request.filter = kCaseFilter;
    request.mustExist = true;
    std::string path;
    std::string problem;
    if (ShowFileDialog(window, request, &path) && OpenCaseFrom(path, &problem) != kCaseOk) {
        ShowWarningMessage(window, problem);
    }
}

void CaseController::MakeReport()
{
    FileDialogRequest request;
    request.save = true;
    request.filter = "HTML Files (*.html)|*.html|PDF Files (*.pdf)|*.pdf|";
    request.defaultExtension = "html";
    request.confirmOverwrite = true;
    std::string path;
    if (!ShowFileDialog(window, request, &path)) {
        return;
    }
    // Pictures of every bookmark's cameras take a while: made beside playback, a failure said when it ends.
    InBackground([this, path] {
        std::string problem;
        int32_t made = kReportCaseFailed;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (file.IsOpen()) {
                made = WriteCaseReport(file, recordings, path, &problem);
            }
        }
        // With no case open, `made` stays kReportCaseFailed and `problem` stays empty, so
        // ShowReportProblem shows nothing.
        if (made != kReportOk) {
            {
                std::lock_guard<std::mutex> guard(lock);
                reportProblem = problem;
            }
            // Queued to the window's thread, which shows the warning, since this runs on a runner
            // thread.
            QMetaObject::invokeMethod(this, "ShowReportProblem", Qt::QueuedConnection);
        }
    });
}
