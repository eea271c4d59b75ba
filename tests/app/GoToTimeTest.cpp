// Going to a typed time without a selected view, through the real dialog, and the dialog's
// message shown whole at the dialog's size.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>

#include "app/GoToTimeDialog.h"
#include "playback/QelSmartHandler.h"
#include "recording/CaptionText.h"
#include "tests/app/PlayerFixture.h"

namespace {

class GoToTimeTest : public PlayerTest {};

// The go-to-time dialog once it is open.
GoToTimeDialog* OpenDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("GoToTime") && widget->isVisible()) {
            return static_cast<GoToTimeDialog*>(widget);
        }
    }
    return nullptr;
}

}  // namespace

// Four views, none selected: the dialog offers the instant every view is at, and a time of day
// alone is taken on its day.
TEST_F(GoToTimeTest, ATimeOfDayAloneNeedsNoSelectedView)
{
    const PlayerRecording recording =
        WritePlayerRecording(dir, "unselected", {.channels = 2, .frames = 20, .gapMs = 100});
    StartPlaying(recording.media);
    ASSERT_TRUE(SettlesPaused([&] { dlg->GoToTime(CaptionWallClock(recording.captions[2 * 3].c_str())); }));
    ASSERT_LT(dlg->CommandViewIndex(), 0);

    std::string offered;
    QTimer::singleShot(0, [&] {
        GoToTimeDialog* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        offered = dialog->edit->text().toStdString();
        dialog->edit->setText(QStringLiteral("05:00:01.2"));
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "refused: " << dialog->message->text().toStdString();
            dialog->reject();
        }
    });
    ASSERT_TRUE(SettlesPaused([&] { dlg->OnGoToTime(); }));
    EXPECT_EQ(offered, recording.captions[2 * 3 + 1]);
    EXPECT_EQ(Handler()->shownTime.load(), CaptionWallClock(recording.captions[2 * 12].c_str()));
    EXPECT_EQ(Caption(0), recording.captions[2 * 12]);
    EXPECT_EQ(Caption(1), recording.captions[2 * 12 + 1]);
}

// A text it cannot read: the message says why, every line of it inside the dialog.
TEST(GoToTimeDialog, ItsMessageShowsWholeAtTheDialogsSize)
{
    GoToTimeDialog dialog(nullptr, "Mar 05,2010 14:07:09.350");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QSize before = dialog.size();
    dialog.edit->setText(QStringLiteral("the fourth of March, a little after seven in the morning"));
    dialog.buttons->button(QDialogButtonBox::Ok)->click();
    QApplication::processEvents();
    ASSERT_TRUE(dialog.isVisible());
    ASSERT_TRUE(dialog.message->isVisible());
    EXPECT_TRUE(dialog.message->text().contains(QStringLiteral("cannot be read as a time")));
    const QRect shown = dialog.message->geometry();
    EXPECT_GE(shown.height(), dialog.message->heightForWidth(shown.width()));
    EXPECT_TRUE(dialog.rect().contains(shown)) << shown.y() << "+" << shown.height() << " in " << dialog.height();
    EXPECT_LE(shown.bottom(), dialog.buttons->geometry().top());
    EXPECT_EQ(dialog.width(), before.width());
}
