/*
 * Builds the storyboard panel in one column: a top row with the bold title, a stretch, the "Every
 * camera" check box and Close; a word-wrapped label under it; then the board. The four pointers
 * are public so that code outside the panel can fill and connect them, and every widget is
 * parented to the panel.
 */
#include "ui/storyboard/StoryboardPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/storyboard/StoryboardBoard.h"

StoryboardPanel::StoryboardPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storyboard"));
    auto* layout = new QVBoxLayout(this);
    // No margins, so the board reaches the panel's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("<b>Storyboard</b>"), this));
    top->addStretch();
    everyCamera = new QCheckBox(QStringLiteral("Every camera"), this);
    everyCamera->setToolTip(QStringLiteral("A row of pictures for each camera instead of the selected camera's grid"));
    top->addWidget(everyCamera);
    close = new QPushButton(QStringLiteral("Close"), this);
    top->addWidget(close);
    layout->addLayout(top);
    stretch = new QLabel(this);
    stretch->setWordWrap(true);
    stretch->setToolTip(QStringLiteral("Double-click or wheel forwards on a picture: narrow to it; Backspace or wheel "
                                       "back: widen again"));
    layout->addWidget(stretch);
    board = new StoryboardBoard(this);
    // Stretch factor 1: the board takes all the height that the top row and the label leave.
    layout->addWidget(board, 1);
}
