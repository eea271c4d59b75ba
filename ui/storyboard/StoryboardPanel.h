// The storyboard panel: a title with the stretch the board spans, "Every camera" (a row each
// instead of the selected camera's grid) and Close over the board of pictures.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class StoryboardBoard;

class StoryboardPanel : public QWidget {
    Q_OBJECT

public:
    explicit StoryboardPanel(QWidget* parent = nullptr);

    StoryboardBoard* board;
    QLabel* stretch;
    QCheckBox* everyCamera;
    QPushButton* close;
};
