/*
 * Builds the one-line text the case log keeps for each action, and the SHA-256 that chains each
 * entry to the one before. The detail texts are built from smaller pieces: a bookmark's joins its
 * times, its cameras and its quoted title, note and tags, and an output's reuses a source's. Text
 * a user typed passes through CaseQuoted, so it stays on one line.
 */
#include "case/CaseLogText.h"

#include <cstdio>

#include "case/CaseFile.h"
#include "export/Sha256.h"
#include "recording/CameraName.h"
#include "recording/CaptionText.h"

std::string CaseLogEntryHash(const CaseLogEntry& entry)
{
    // Every field, previousHash included, goes into the hash, so an entry that is edited or moved
    // no longer matches. For example, id 1 at time 5 hashes previousHash, then "\n1\n5\n", then
    // user, action and detail, each after a line break.
    const std::string text = entry.previousHash + "\n" + std::to_string(entry.id) + "\n" + std::to_string(entry.time) +
                             "\n" + entry.user + "\n" + entry.action + "\n" + entry.detail;
    Sha256 hash;
    hash.Update(text.data(), text.size());
    return hash.FinishHex();
}

std::string CaseQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string CaseCamerasText(const CaseBookmark& bookmark)
{
    if (bookmark.channels.empty()) {
        return "every camera";
    }
    std::string text;
    for (const int32_t channel : bookmark.channels) {
        text += (text.empty() ? "" : ", ") + CameraName(channel);
    }
    return text;
}

std::string CaseTimesText(const CaseBookmark& bookmark)
{
    const std::string first = WallClockCaption(bookmark.first);
    // A negative last marks an instant, so only its first time is shown.
    return bookmark.last < 0 ? first : first + " to " + WallClockCaption(bookmark.last);
}

std::string CaseBookmarkDetail(const CaseBookmark& bookmark)
{
    std::string detail = "bookmark " + std::to_string(bookmark.id) + ": " + CaseTimesText(bookmark) + "; " +
                         CaseCamerasText(bookmark) + "; title " + CaseQuoted(bookmark.title);
    if (!bookmark.note.empty()) {
        detail += "; note " + CaseQuoted(bookmark.note);
    }
    if (!bookmark.tags.empty()) {
        detail += "; tags";
        for (size_t i = 0; i < bookmark.tags.size(); ++i) {
            // A single space follows "tags"; later tags are set off by ", ".
            detail += (i == 0 ? " " : ", ") + CaseQuoted(bookmark.tags[i]);
        }
    }
    return detail;
}

std::string CaseSourceDetail(const CaseSource& source)
{
    return source.path + " (" + std::to_string(source.size) + " bytes, SHA-256 " + source.sha256 + ")";
}

std::string CaseOutputDetail(const CaseOutput& output)
{
    // The kind goes before the same path, size and hash text that a source gets, as in "export
    // /a.mkv (10 bytes, SHA-256 ...)".
    return output.kind + " " + CaseSourceDetail(CaseSource{output.path, output.size, output.sha256});
}

std::string CaseInfoDetail(const CaseInfo& info)
{
    return "title " + CaseQuoted(info.title) + "; examiner " + CaseQuoted(info.examiner) + "; reference " +
           CaseQuoted(info.reference);
}
