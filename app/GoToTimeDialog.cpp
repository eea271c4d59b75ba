/*
 * Asks for a time in one of two ways: through an installed responder that answers in place of the
 * dialog, or by running the modal dialog. The dialog keeps the caption's wall-clock time as the
 * day that a time of day alone is taken on. OK runs TakeText, which closes the dialog only when
 * ParseTypedTime reads the text; otherwise it shows why under the field and keeps the dialog open.
 */
#include "app/GoToTimeDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "recording/CaptionText.h"
#include "recording/TypedTime.h"

namespace {

GoToTimeResponder* installedResponder = nullptr;

}  // namespace

void SetGoToTimeResponder(GoToTimeResponder* responder)
{
    // Only the pointer is kept; the responder must outlive its installation or be replaced with
    // null.
    installedResponder = responder;
}

bool AskGoToTime(QWidget* parent, const std::string& caption, int64_t* hundredths)
{
    if (installedResponder != nullptr) {
        // A responder answers outright, so no dialog is built.
        return installedResponder->OnGoToTime(caption, hundredths);
    }
    GoToTimeDialog dialog(parent, caption);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    *hundredths = dialog.chosen;
    return true;
}

GoToTimeDialog::GoToTimeDialog(QWidget* parent, const std::string& caption)
    : QDialog(parent), shownDay(CaptionWallClock(caption.c_str()))
{
    setObjectName(QStringLiteral("GoToTime"));
    setWindowTitle(QStringLiteral("Go to Time"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Date and time (as the captions show it):"), this));
    // A plain field: people type or paste the caption's text, an ISO date or a time of day.
    edit = new QLineEdit(QString::fromStdString(caption), this);
    edit->setObjectName(QStringLiteral("GoToTimeText"));
    // Wide enough for half again a full sample caption, so a pasted caption fits without
    // scrolling.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("Mar 05,2010 14:07:40.000")) * 3 / 2);
    layout->addWidget(edit);
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("GoToTimeMessage"));
    message->setWordWrap(true);
    message->hide();
    layout->addWidget(message);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { TakeText(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void GoToTimeDialog::TakeText()
{
    // A zero return counts as read, with chosen already filled in; any other code falls through to
    // the message.
    if (ParseTypedTime(edit->text().toUtf8().constData(), shownDay, &chosen) == 0) {
        accept();
        return;
    }
    message->setText(QStringLiteral("\"%1\" cannot be read as a time. %2")
                         .arg(edit->text().trimmed(), QString::fromLatin1(kTypedTimeForms)));
    message->show();
    // The window's layout does not give a wrapped text the lines it needs by itself: the dialog
    // grows to them at its width.
    layout()->activate();
    // heightForWidth gives the height the laid-out contents need at the current width; the dialog
    // only ever grows here.
    const int needed = heightForWidth(width());
    if (needed > height()) {
        setMinimumHeight(needed);
        resize(width(), needed);
    }
    edit->setFocus();
    // Selecting the rejected text lets the next keystroke replace it.
    edit->selectAll();
}
