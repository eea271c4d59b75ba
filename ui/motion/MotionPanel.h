// The motion search panel: how far the cameras' motion indexes are, the regions drawn, the
// sensitivity and least duration asked, and the intervals found (camera, start, end, peak). Enter
// or a double-click on an interval asks for it; changing the sensitivity or duration asks for the
// index to be queried again; "Play motion only" asks for play to run through the intervals alone. It only shows: the window's controller does the searching.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

struct MotionResultRow {
    std::string camera;
    std::string start;
    std::string end;
    int32_t peak = 0;
};

class MotionPanel : public QWidget {
    Q_OBJECT

public:
    explicit MotionPanel(QWidget* parent = nullptr);

    void SetProgress(const std::string& text);
    void SetRegionText(const std::string& text);
    void SetResults(const std::vector<MotionResultRow>& rows);
    void SelectResult(int32_t row);
    int32_t SelectedResult() const;
    int32_t ResultCount() const;
    int32_t Sensitivity() const;
    int64_t MinHundredths() const;
    // "Play motion only" is ticked and there are intervals to play.
    bool PlayMotionOnly() const;
    void Clear();

    QLabel* progress;
    QLabel* regionText;
    QSpinBox* sensitivity;
    QDoubleSpinBox* minSeconds;
    QPushButton* clearRegions;
    QCheckBox* playMotionOnly;
    QPushButton* close;
    QTreeWidget* results;

signals:
    void queryChanged();
    void playMotionOnlyChanged();
    void resultActivated(int32_t row);
    void clearRegionsClicked();
    void closeClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
