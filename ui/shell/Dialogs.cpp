/*
 * Wraps Qt message boxes, file dialogs and folder opening so that each first hands its request to
 * an installed DialogResponder when one is set and shows nothing itself; without one the Qt dialog
 * is shown, owned by the given parent or the active window. Native dialogs are used except on the
 * offscreen and minimal platforms. Filters come in a "label|patterns|label|patterns||" form and
 * are converted to Qt's name-filter syntax; saved paths get the default extension when they have
 * none.
 */
#include "ui/shell/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// A single process-wide responder; null means real dialogs are shown.
DialogResponder* installedResponder = nullptr;

std::vector<std::string> Split(const std::string& text, char separator)
{
    // Empty fields are kept: "a||b" split on '|' gives "a", "", "b", and an empty text gives one
    // empty field.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string Trim(const std::string& text)
{
    // Only spaces are trimmed, not tabs: "  *.mkv " gives "*.mkv", and a text of spaces alone
    // gives "".
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string WithCase(std::string text, bool upper)
{
    for (char& c : text) {
        // Passed through unsigned char because the ctype functions are undefined for negative char
        // values.
        const int byte = static_cast<unsigned char>(c);
        c = static_cast<char>(upper ? std::toupper(byte) : std::tolower(byte));
    }
    return text;
}

void AddPattern(std::vector<std::string>* patterns, const std::string& pattern)
{
    // Empty and repeated patterns are dropped, so a case variant equal to the pattern itself is
    // not listed twice.
    if (!pattern.empty() && std::find(patterns->begin(), patterns->end(), pattern) == patterns->end()) {
        patterns->push_back(pattern);
    }
}

// The platform's own dialogs need a desktop; on the test platforms Qt's widget dialog is used.
bool NativeDialogsUsable()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QWidget* Owner(QWidget* parent)
{
    // When there is no active window either, the dialog has no owner.
    return parent != nullptr ? parent : QApplication::activeWindow();
}

}  // namespace

std::string ToQtNameFilter(const std::string& filter, bool matchCaseInsensitive)
{
    // With case folding, "Videos|*.mkv;*.MP4||" gives "Videos (*.mkv *.MKV *.MP4 *.mp4)": each
    // pattern, then its lower-case and upper-case forms when new; the empty third field ends the
    // loop.
    const std::vector<std::string> fields = Split(filter, '|');
    std::string result;
    // Label and pattern alternate; an empty label (the closing "||") ends the list.
    for (size_t i = 0; i + 1 < fields.size() && !fields[i].empty(); i += 2) {
        std::vector<std::string> patterns;
        for (const std::string& part : Split(fields[i + 1], ';')) {
            const std::string pattern = Trim(part);
            AddPattern(&patterns, pattern);
            if (matchCaseInsensitive) {
                AddPattern(&patterns, WithCase(pattern, false));
                AddPattern(&patterns, WithCase(pattern, true));
            }
        }
        // A label whose patterns are all empty is left out rather than shown with empty
        // parentheses.
        if (patterns.empty()) {
            continue;
        }
        std::string entry = fields[i] + " (";
        for (size_t k = 0; k < patterns.size(); ++k) {
            entry += (k == 0 ? "" : " ") + patterns[k];
        }
        entry += ")";
        // Entries are joined with ";;", Qt's separator between filters.
        result += (result.empty() ? "" : ";;") + entry;
    }
    return result;
}

std::string AppendDefaultExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.rfind('/');
    // Only the part after the last slash is looked at: "out" with "mkv" gives "out.mkv", "out.mp4"
    // stays, and "dir/" stays because the name is empty.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot marks a hidden file, not an extension.
    if (extension.empty() || name.empty() || name.find('.', 1) != std::string::npos) {
        return path;
    }
    return path + "." + extension;
}

void SetDialogResponder(DialogResponder* responder)
{
    installedResponder = responder;
}

void ShowWarningMessage(QWidget* parent, const std::string& text)
{
    if (installedResponder != nullptr) {
        installedResponder->OnWarning(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kDialogTitle), QString::fromStdString(text),
                    QMessageBox::Ok, Owner(parent));
    // Plain text so that '<' or '&' in a path shows literally instead of being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool AskQuestion(QWidget* parent, const std::string& text)
{
    if (installedResponder != nullptr) {
        return installedResponder->OnQuestion(text);
    }
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kDialogTitle), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, Owner(parent));
    // No is the default so that pressing Enter does not confirm.
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    // Any way of closing the box other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

void OpenFolder(const std::string& folder)
{
    if (installedResponder != nullptr) {
        installedResponder->OnOpenFolder(folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

bool ShowOpenDialog(QWidget* parent, const FileDialogRequest& request, std::vector<std::string>* paths)
{
    // A null `paths` gives false without showing anything.
    if (paths == nullptr) {
        return false;
    }
    paths->clear();
    // With a responder, or when one existing file is wanted, the single-file path is taken and its
    // one path becomes the list.
    if (installedResponder != nullptr || (!request.multiple && !request.folder)) {
        std::string path;
        if (!ShowFileDialog(parent, request, &path)) {
            return false;
        }
        paths->push_back(path);
        return true;
    }
    QFileDialog dialog(Owner(parent));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, !NativeDialogsUsable());
    if (request.folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        const std::string nameFilter = ToQtNameFilter(request.filter, request.matchCaseInsensitive);
        if (!nameFilter.empty()) {
            dialog.setNameFilter(QString::fromStdString(nameFilter));
        }
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    for (const QString& chosen : dialog.selectedFiles()) {
        if (!chosen.isEmpty()) {
            // encodeName gives the file system's 8-bit encoding, so the bytes match the file's
            // actual name.
            paths->push_back(QFile::encodeName(chosen).toStdString());
        }
    }
    // False when every selected entry was empty.
    return !paths->empty();
}

bool ShowFileDialog(QWidget* parent, const FileDialogRequest& request, std::string* path)
{
    if (path == nullptr) {
        return false;
    }
    if (installedResponder != nullptr) {
        return installedResponder->OnFileDialog(request, path);
    }
    QFileDialog dialog(Owner(parent));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // ExistingFile only when opening with mustExist; saving accepts names that do not exist yet.
    dialog.setFileMode(!request.save && request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, !NativeDialogsUsable());
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    const std::string nameFilter = ToQtNameFilter(request.filter, request.matchCaseInsensitive);
    if (!nameFilter.empty()) {
        dialog.setNameFilter(QString::fromStdString(nameFilter));
    }
    // The widget dialog adds this suffix to a chosen name that has none.
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    // A wildcard name such as "*.kvr" only repeats the filter; proposing it would put it in the
    // name field as if it were a file.
    if (!request.initialName.empty() && request.initialName.find_first_of("*?") == std::string::npos) {
        dialog.selectFile(QString::fromStdString(request.initialName));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QStringList chosen = dialog.selectedFiles();
    // On cancel or an empty selection false is returned and `*path` is left untouched.
    if (chosen.isEmpty() || chosen.first().isEmpty()) {
        return false;
    }
    // `*path` is written only here, once a non-empty name was chosen.
    std::string result = QFile::encodeName(chosen.first()).toStdString();
    // The platform's own dialog may ignore the default suffix; add it the way the widget dialog does.
    if (request.save) {
        result = AppendDefaultExtension(result, request.defaultExtension);
    }
    *path = result;
    return true;
}
