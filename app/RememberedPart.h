// A part of the window the user shows or hides (the timeline, the events panel), the choice kept
// in the settings under its key for the next run.
#pragma once

class QWidget;

class RememberedPart {
public:
    // Shows or hides `part` as the last run left it (`shownAtFirst` on the first run).
    RememberedPart(QWidget* part, const char* key, bool shownAtFirst);

    bool Shown() const { return shown; }
    // False when it was so already.
    bool SetShown(bool shown);

private:
    QWidget* part;
    const char* key;
    bool shown;
};
