/*
 * Writes a case's report as one HTML document to an open FILE, in this order: the head with the
 * case's fields, the recordings, the bookmarks with their pictures, the snapshots and exports, the
 * log and a footer. All text goes through HtmlOut, which gathers about a megabyte before each
 * fwrite and remembers any failed write, so only the closing Flush reports a failure. The pictures
 * are taken from ReportPictures one at a time while the bookmarks are written. If one fails, the
 * document stops there and its code is passed up. Case text is run through HtmlEscaped before it
 * enters markup.
 */
#include "report/ReportHtml.h"

#include <cerrno>
#include <cstring>

#include "case/CaseLogText.h"
#include "recording/CameraName.h"
#include "report/CaseReport.h"
#include "report/ReportContent.h"
#include "report/ReportPictures.h"
#include "report/ReportText.h"

namespace {

// The whole style sheet goes inline, so the page shows as intended with nothing beside it but the
// linked picture copies. Its classes (fields, bookmark, times, note, tag, missing) are the ones
// the writers below put on their elements.
constexpr char kStyle[] =
    "body{font-family:'DejaVu Sans',Arial,sans-serif;font-size:14px;color:#202020;margin:2em auto;max-width:60em;"
    "padding:0 1em}"
    "h1{font-size:1.6em;margin-bottom:.3em}h2{font-size:1.25em;border-bottom:1px solid #a0a0a0;margin-top:2em}"
    "h3{font-size:1.1em;margin-bottom:.2em}"
    "table{border-collapse:collapse;width:100%}th,td{text-align:left;vertical-align:top;padding:.25em .5em;"
    "border-bottom:1px solid #e0e0e0}th{background:#f0f0f0}"
    "table.fields{width:auto}table.fields th{background:none}"
    "code{font-family:'DejaVu Sans Mono',monospace;font-size:.85em;word-break:break-all}"
    ".bookmark{border-top:1px solid #e0e0e0;padding-top:.5em}.times{color:#505050}"
    ".note{white-space:pre-wrap}.tag{background:#e8eef8;border-radius:3px;padding:0 .4em;margin-right:.3em}"
    "figure{margin:1em 0}figure img{max-width:100%;height:auto;display:block;border:1px solid #a0a0a0}"
    "figcaption{font-size:.9em;color:#404040;margin-top:.3em}"
    ".missing{color:#8a1c1c}footer{margin-top:3em;color:#606060;font-size:.9em}";

// The report's text, gathered a section at a time and written out as it grows.
class HtmlOut {
public:
    // HtmlOut never closes `out`; the caller opens it and closes it.
    explicit HtmlOut(FILE* out) : out(out) {}
    // The text is only appended until the buffer reaches kFlushBytes (1 MiB, 1048576 bytes). A
    // single large append, such as a 3 MB base64 picture, is written out in one fwrite right after
    // it.
    HtmlOut& operator<<(const std::string& text)
    {
        pending += text;
        if (pending.size() >= kFlushBytes) {
            Flush();
        }
        return *this;
    }
    // The buffer is cleared even when the write falls short. `failed` then stays true, so the last
    // Flush in WriteReportHtml also reports a failure from any earlier automatic flush, whose
    // result operator<< ignores.
    bool Flush()
    {
        if (!pending.empty() && fwrite(pending.data(), 1, pending.size(), out) != pending.size()) {
            failed = true;
        }
        pending.clear();
        return !failed;
    }

private:
    static constexpr size_t kFlushBytes = 1 << 20;
    FILE* out;
    std::string pending;
    bool failed = false;
};

// The cells go in as given, unescaped, so callers escape plain text themselves and may pass markup
// such as <code>. Header rows pass "th".
std::string Row(std::initializer_list<std::string> cells, const char* tag = "td")
{
    std::string row = "<tr>";
    for (const std::string& cell : cells) {
        row += std::string("<") + tag + ">" + cell + "</" + tag + ">";
    }
    return row + "</tr>\n";
}

// Only the value is escaped; the name is expected to be fixed markup-free text.
std::string Field(const std::string& name, const std::string& value)
{
    return "<tr><th>" + name + "</th><td>" + HtmlEscaped(value) + "</td></tr>\n";
}

std::string Hash(const std::string& hex)
{
    return "<code class=\"sha256\">" + HtmlEscaped(hex) + "</code>";
}

// Opens the document (doctype, charset, inline style) and writes the header table. The times are
// turned into text by UtcText.
void WriteHead(HtmlOut& html, const ReportContent& content)
{
    const CaseInfo& info = content.info;
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Case report: " +
                HtmlEscaped(info.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    html << "<header>\n<h1>" + HtmlEscaped(info.title) + "</h1>\n<table class=\"fields\">\n" +
                Field("Examiner", info.examiner) + Field("Reference", info.reference) +
                Field("Case opened", UtcText(info.created)) + Field("Report made", UtcText(content.madeAt)) +
                "</table>\n</header>\n";
}

// With no sources, the section is closed early and no table is written.
void WriteSources(HtmlOut& html, const ReportContent& content)
{
    html << "<section id=\"sources\">\n<h2>Recordings</h2>\n";
    if (content.sources.empty()) {
        html << "<p>The case names no recording.</p>\n</section>\n";
        return;
    }
    html << "<table>\n" + Row({"File", "Size", "SHA-256"}, "th");
    for (const CaseSource& source : content.sources) {
        html << Row({"<code class=\"path\">" + HtmlEscaped(source.path) + "</code>", HtmlEscaped(ByteCountText(source.size)),
                     Hash(source.sha256)});
    }
    html << "</table>\n</section>\n";
}

// An empty sha256 marks a camera whose picture could not be made, and then `reason` is printed in
// a .missing paragraph. Otherwise the PNG is embedded as a data: URI and the caption links to its
// copy at picturesFolder/fileName, relative to the report.
void WritePicture(HtmlOut& html, const ReportContent& content, const ReportPicture& picture)
{
    const std::string camera = CameraName(picture.channel);
    if (picture.sha256.empty()) {
        html << "<p class=\"missing\">" + HtmlEscaped(camera) + ": no picture: " + HtmlEscaped(picture.reason) + "</p>\n";
        return;
    }
    const std::string file = content.picturesFolder + "/" + picture.fileName;
    // The base64 text is appended on its own, not concatenated with the tags around it, so the
    // large string is not copied again into a bigger one.
    html << "<figure>\n<img src=\"data:image/png;base64,";
    html << Base64(picture.png.data(), picture.png.size());
    html << "\" width=\"" + std::to_string(picture.width) + "\" height=\"" + std::to_string(picture.height) +
                "\" alt=\"" + HtmlEscaped(camera + " at " + picture.caption) + "\">\n<figcaption>" +
                HtmlEscaped(camera) + ", " + HtmlEscaped(picture.caption) + " &middot; <a href=\"" + HtmlEscaped(file) +
                "\">" + HtmlEscaped(file) + "</a> &middot; " + HtmlEscaped(ByteCountText(picture.size)) +
                "<br>SHA-256 " + Hash(picture.sha256) + "</figcaption>\n</figure>\n";
}

// Each bookmark takes the run of pictures whose `bookmark` equals its index, walking the pictures
// in the order ReportPictures holds them. Any failure from Get ends the section unclosed and
// returns that code.
int32_t WriteBookmarks(HtmlOut& html, const ReportContent& content, ReportPictures& pictures, std::string* problem)
{
    html << "<section id=\"bookmarks\">\n<h2>Bookmarks</h2>\n";
    if (content.bookmarks.empty()) {
        html << "<p>The case has no bookmark.</p>\n";
    }
    // `next` lives outside the loop, so each bookmark resumes where the last one stopped.
    size_t next = 0;
    for (size_t b = 0; b < content.bookmarks.size(); ++b) {
        const CaseBookmark& bookmark = content.bookmarks[b];
        html << "<article class=\"bookmark\" id=\"bookmark-" + std::to_string(bookmark.id) + "\">\n<h3>" +
                    HtmlEscaped(bookmark.title) + "</h3>\n<p class=\"times\">" + HtmlEscaped(CaseTimesText(bookmark)) +
                    " &middot; " + HtmlEscaped(CaseCamerasText(bookmark)) + "</p>\n";
        if (!bookmark.note.empty()) {
            html << "<p class=\"note\">" + HtmlEscaped(bookmark.note) + "</p>\n";
        }
        if (!bookmark.tags.empty()) {
            html << "<p class=\"tags\">";
            for (const std::string& tag : bookmark.tags) {
                html << "<span class=\"tag\">" + HtmlEscaped(tag) + "</span>";
            }
            html << "</p>\n";
        }
        // For example, with pictures whose bookmarks are 0, 0 and 2 and three bookmarks: bookmark
        // 0 takes pictures 0 and 1, bookmark 1 takes none (its index does not match picture 2's
        // bookmark), and bookmark 2 takes picture 2.
        for (; next < pictures.Count() && pictures.All()[next].bookmark == b; ++next) {
            const ReportPicture* picture = nullptr;
            // Get may make the picture at this point, as the header says pictures are made as they
            // are reached, so reading, encoding or writing errors surface here.
            const int32_t made = pictures.Get(next, &picture, problem);
            if (made != kReportOk) {
                return made;
            }
            WritePicture(html, content, *picture);
        }
        html << "</article>\n";
    }
    html << "</section>\n";
    return kReportOk;
}

// The outputs no longer include report pictures, which ReadReportContent removed, but still list
// earlier reports along with the snapshots and exports.
void WriteOutputs(HtmlOut& html, const ReportContent& content)
{
    html << "<section id=\"outputs\">\n<h2>Snapshots and exports</h2>\n";
    if (content.outputs.empty()) {
        html << "<p>None made.</p>\n</section>\n";
        return;
    }
    html << "<table>\n" + Row({"Kind", "File", "Size", "SHA-256"}, "th");
    for (const CaseOutput& output : content.outputs) {
        html << Row({HtmlEscaped(output.kind), "<code class=\"path\">" + HtmlEscaped(output.path) + "</code>",
                     HtmlEscaped(ByteCountText(output.size)), Hash(output.sha256)});
    }
    html << "</table>\n</section>\n";
}

// Unlike the other sections there is no empty case: the table and its header row are always
// written, even with no entries.
void WriteLog(HtmlOut& html, const ReportContent& content)
{
    html << "<section id=\"log\">\n<h2>Log</h2>\n<table>\n" + Row({"Time", "User", "Action", "Detail", "Hash"}, "th");
    for (const CaseLogEntry& entry : content.entries) {
        html << Row({HtmlEscaped(UtcText(entry.time)), HtmlEscaped(entry.user), HtmlEscaped(entry.action),
                     HtmlEscaped(entry.detail), "<code>" + HtmlEscaped(entry.hash) + "</code>"});
    }
    html << "</table>\n</section>\n";
}

}  // namespace

// Only WriteBookmarks can stop the document partway. Write errors are found only by the final
// Flush, which reads errno right after the failing fwrite sequence.
int32_t WriteReportHtml(FILE* out, const ReportContent& content, ReportPictures& pictures, std::string* problem)
{
    HtmlOut html(out);
    WriteHead(html, content);
    WriteSources(html, content);
    const int32_t written = WriteBookmarks(html, content, pictures, problem);
    if (written != kReportOk) {
        return written;
    }
    WriteOutputs(html, content);
    WriteLog(html, content);
    html << "<footer>Made by KvrPlayer " + HtmlEscaped(content.version) + " on " + HtmlEscaped(UtcText(content.madeAt)) +
                ".</footer>\n</body>\n</html>\n";
    if (!html.Flush()) {
        *problem = std::string("the report cannot be written: ") + strerror(errno);
        return kReportWriteFailed;
    }
    return kReportOk;
}
