// The window's case: the case file of what is open (found again by the recording's identity in
// the user's data folder, made there on first opening), the opening logged with every file's
// SHA-256, the bookmarks (Ctrl+B, the views' menu, the timeline's marked range; the panel beside
// the grid; their marks on the timeline; Ctrl+Alt with an arrow to the next or previous), the
// snapshots and exports logged with their SHA-256, "Save case as…", "Open case…" and "Make
// report…". Hashing and reports run on a job runner of their own; the window never waits for them.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/RememberedPart.h"
#include "case/CaseFile.h"
#include "playback/JobRunner.h"
#include "recording/RecordingSet.h"

class BookmarksPanel;
class QWidget;
class TimelineController;
class ViewSeeker;

class CaseController : public QObject {
    Q_OBJECT

public:
    // `selectedView`: the grid's selected view (-1: none); `playhead`: the instant shown (-1: none).
    CaseController(QWidget* window, QWidget* parent, TimelineController* timeline, ViewSeeker* seeker,
                   std::function<int32_t()> selectedView, std::function<int64_t()> playhead);
    ~CaseController() override;

    BookmarksPanel* Panel() const { return panel; }
    bool Shown() const;
    void SetShown(bool show);

    // What opened: a set, or with `set` null the recording; `cameras` in the grid's order. Its case
    // is found or made, and the opening logged, in the background.
    // With `same` (Play after Stop) an opening logged whole stands.
    void Load(const RecordingSet* set, const std::string& mediaPath, const std::string& indexPath,
              std::vector<int32_t> cameras, bool same);
    // Stops the hashing of the recording under way (a stop leaves no recording file open).
    void StopReading();
    void Clear();
    // Waits for the hashing and reports under way (tests, closing).
    void WaitIdle();

    // The case file in use ("" while none).
    std::string CasePath();
    // A bookmark of the instant shown, or of the marked range when there is one, for the selected
    // camera (every camera when none is selected), asked of the user first when `ask`.
    void AddBookmarkHere(bool ask);
    // Adds `bookmark` as it stands (its id set). kCaseOk or the case's failure.
    int32_t AddBookmark(CaseBookmark* bookmark);
    int32_t ChangeBookmark(const CaseBookmark& bookmark);
    int32_t RemoveBookmark(int64_t id);
    std::vector<CaseBookmark> Bookmarks();
    // Every view to a bookmark's start; the next (1) or previous (-1) from the instant shown.
    void GoToBookmark(int64_t id);
    void GoToAdjacent(int32_t direction);
    // A file the review made ("snapshot", "export"): hashed and named in the case.
    void NoteOutput(const std::string& kind, const std::string& path);

    // The menu's commands: asked of the user through the window's file dialogs.
    void SaveCaseAs();
    void OpenCase();
    void MakeReport();
    // The same without asking (tests). kCaseOk or a failure; `problem` says why.
    int32_t SaveCaseTo(const std::string& path, std::string* problem);
    int32_t OpenCaseFrom(const std::string& path, std::string* problem);
    int32_t MakeReportAt(const std::string& path, std::string* problem);

signals:
    void shownChanged(bool shown);
    // The bookmarks changed (added, changed, removed, another case).
    void bookmarksChanged();

private:
    // The window's thread, told by name from the runner's (nothing else passes between them).
    Q_INVOKABLE void ShowBookmarks();
    Q_INVOKABLE void ShowReportProblem();
    // Opens the case of `identity` where it is kept by default, made there (named `title`) when
    // missing. False when there is none to be had.
    bool OpenCaseOf(const std::string& identity, const std::string& title);
    void EditBookmark(int64_t id);
    // Runs `work` on the case's job runner, below playback.
    void InBackground(std::function<void()> work);
    // Hashes `path` (until `cancel`, may be null, is raised), then hands the case (under its lock,
    // while one is open) to `add`. False when cancelled.
    bool AddHashed(const std::string& path, const std::atomic<bool>* cancel,
                   const std::function<void(CaseFile&, const std::string&, int64_t)>& add);

    QWidget* window;
    BookmarksPanel* panel;
    TimelineController* timeline;
    ViewSeeker* seeker;
    std::function<int32_t()> selectedView;
    std::function<int64_t()> playhead;
    RememberedPart part;

    JobRunner runner{1};
    std::mutex lock;   // the case file, used by the window and the runner
    CaseFile file;
    RecordingSet recordings;   // what is open, as a set (one recording: a set of one)
    std::vector<int32_t> cameras;
    std::atomic<bool> sourcesLogged{false};   // the opening's files are all in the case
    std::string reportProblem;                // under the lock: why the last report failed
};
