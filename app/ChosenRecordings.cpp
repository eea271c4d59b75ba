#include "app/ChosenRecordings.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cctype>

namespace {

// The media file of a dropped recording file, or a dropped folder as it is; "" when it is neither.
std::string DroppedMediaPath(const QUrl& url)
{
    if (!url.isLocalFile()) {
        return std::string();
    }
    const std::string path = url.toLocalFile().toStdString();
    if (QFileInfo(url.toLocalFile()).isDir()) {
        return path;
    }
    if (path.size() < 4 || path[path.size() - 4] != '.') {
        return std::string();
    }
    std::string extension = path.substr(path.size() - 3);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "kvr") {
        return path;
    }
    if (extension == "idx") {
        // The media file beside it, in the letter case of the index's extension.
        const bool upper = path.back() == 'X';
        return path.substr(0, path.size() - 3) + (upper ? "KVR" : "kvr");
    }
    return std::string();
}

}  // namespace

std::vector<std::string> DroppedMediaPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        const std::string path = DroppedMediaPath(url);
        if (path.empty()) {
            return {};
        }
        // A media file and its index dropped together are one recording.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(path);
        }
    }
    return paths;
}


bool TakeRecordingDrag(QDragEnterEvent* event)
{
    // Anything with files is taken, so that a wrong drop can be told why it is refused.
    if (event->mimeData() == nullptr || !event->mimeData()->hasUrls()) {
        return false;
    }
    event->acceptProposedAction();
    return true;
}

std::vector<std::string> TakeRecordingDrop(QDropEvent* event)
{
    std::vector<std::string> media = DroppedMediaPaths(event->mimeData());
    if (media.empty()) {
        event->ignore();
    } else {
        event->acceptProposedAction();
    }
    return media;
}

FileDialogRequest OpenRecordingsRequest(bool folder)
{
    FileDialogRequest request;
    if (folder) {
        request.folder = true;
        return request;
    }
    request.filter = "MyType Files (*.kvr)|*.KVR|";
    request.defaultExtension = "kvr";
    request.initialName = "*.kvr";
    request.mustExist = true;
    // Recordings made elsewhere carry the extension in either case.
    request.matchCaseInsensitive = true;
    // Several chosen together play as one set.
    request.multiple = true;
    return request;
}
