/*
 * Renders a case's bookmarks and its log for printing, each either as one text line per item or as
 * a JSON array built with JsonWriter, items in the order given. The log renderers also take the
 * ids of entries whose chain does not hold, and mark those entries: in text with a suffix, in JSON
 * with a false "linked" field.
 */
#include "tools/case/CaseListing.h"

#include <algorithm>
#include <ctime>

#include "case/CaseLogText.h"
#include "export/JsonWriter.h"
#include "recording/CaptionText.h"

namespace {

// "2026-03-04 05:00:00 UTC".
std::string UtcText(int64_t seconds)
{
    // gmtime_r fills a struct tm owned by this call. If the seconds do not convert, or strftime
    // returns 0, the plain decimal seconds are returned instead, so the caller always gets some
    // text. Example: 0 gives "1970-01-01 00:00:00 UTC".
    const time_t at = static_cast<time_t>(seconds);
    struct tm parts {};
    char text[64] = {};
    if (gmtime_r(&at, &parts) == nullptr || strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) {
        return std::to_string(seconds);
    }
    return text;
}

bool IsBroken(const std::vector<int64_t>& broken, int64_t id)
{
    // A linear search, so each log entry scans the whole broken list.
    return std::find(broken.begin(), broken.end(), id) != broken.end();
}

}  // namespace

std::string BookmarkLines(const std::vector<CaseBookmark>& bookmarks)
{
    std::string text;
    for (const CaseBookmark& bookmark : bookmarks) {
        text += std::to_string(bookmark.id) + "  " + CaseTimesText(bookmark) + "  " + CaseCamerasText(bookmark) + "  " +
                CaseQuoted(bookmark.title);
        for (const std::string& tag : bookmark.tags) {
            text += " #" + tag;
        }
        text += "\n";
        if (!bookmark.note.empty()) {
            text += "    note: " + CaseQuoted(bookmark.note) + "\n";
        }
    }
    return text;
}

std::string BookmarksJson(const std::vector<CaseBookmark>& bookmarks)
{
    JsonWriter json;
    json.BeginArray();
    for (const CaseBookmark& bookmark : bookmarks) {
        json.BeginObject();
        json.Field("id", bookmark.id);
        json.Field("from", WallClockCaption(bookmark.first));
        // A negative last means the bookmark has no end, so the "to" field is left out rather than
        // written.
        if (bookmark.last >= 0) {
            json.Field("to", WallClockCaption(bookmark.last));
        }
        json.Key("channels");
        json.BeginArray();
        for (const int32_t channel : bookmark.channels) {
            json.Int(channel);
        }
        json.EndArray();
        json.Field("title", bookmark.title);
        json.Field("note", bookmark.note);
        json.Key("tags");
        json.BeginArray();
        for (const std::string& tag : bookmark.tags) {
            json.String(tag);
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    return json.Text() + "\n";
}

std::string LogLines(const std::vector<CaseLogEntry>& entries, const std::vector<int64_t>& broken)
{
    std::string text;
    for (const CaseLogEntry& entry : entries) {
        // An entry whose id is not in broken gets no suffix, and every line ends with a newline.
        text += std::to_string(entry.id) + "  " + UtcText(entry.time) + "  " + entry.user + "  " + entry.action + ": " +
                entry.detail + (IsBroken(broken, entry.id) ? "  [broken link]" : "") + "\n";
    }
    return text;
}

std::string LogJson(const std::vector<CaseLogEntry>& entries, const std::vector<int64_t>& broken)
{
    JsonWriter json;
    json.BeginArray();
    for (const CaseLogEntry& entry : entries) {
        json.BeginObject();
        json.Field("id", entry.id);
        json.Field("time", UtcText(entry.time));
        json.Field("user", entry.user);
        json.Field("action", entry.action);
        json.Field("detail", entry.detail);
        json.Field("previous", entry.previousHash);
        json.Field("hash", entry.hash);
        // True exactly when the entry's id is absent from broken.
        json.Field("linked", !IsBroken(broken, entry.id));
        json.EndObject();
    }
    json.EndArray();
    return json.Text() + "\n";
}
