// Recordings the user chooses to open: in the open dialog, or dropped on the window (.kvr media
// files, or the .idx index files beside them, and folders of them).
#pragma once

#include <string>
#include <vector>

#include "ui/shell/Dialogs.h"

class QDragEnterEvent;
class QDropEvent;
class QMimeData;

constexpr char kDropRefused[] =
    "Only recordings can be dropped here: .kvr media files (or the .idx index files beside them), or "
    "folders of them.";

// The recordings (and folders of them) dropped, each once; empty when anything else is among them.
std::vector<std::string> DroppedMediaPaths(const QMimeData* data);
// Takes a drag that carries files; false for any other.
bool TakeRecordingDrag(QDragEnterEvent* event);
// The recordings of a drop, which is taken; empty (and the drop refused) when anything else is
// among them.
std::vector<std::string> TakeRecordingDrop(QDropEvent* event);
// The open dialog's request: recordings (several play as one set), or with `folder` a folder.
FileDialogRequest OpenRecordingsRequest(bool folder);
