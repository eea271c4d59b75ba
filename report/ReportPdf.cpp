/*
 * Draws a case's report as an A4 PDF on Cairo's PDF surface, with Pango laying out the text.
 * PdfPages keeps a running y on the current page, starts a new page when a line or picture would
 * pass the bottom margin, and numbers each page as it is closed. The Draw functions fill it
 * section by section in the HTML report's order, taking pictures from ReportPictures one by one
 * during the bookmarks. Cairo sends the PDF bytes into the FILE through WriteToFile, and success
 * is judged from Cairo's status only after the surface is finished. Every Pango use holds
 * TextLock.
 */
#include "report/ReportPdf.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "case/CaseLogText.h"
#include "recording/CameraName.h"
#include "report/CaseReport.h"
#include "report/ReportContent.h"
#include "report/ReportPictures.h"
#include "report/ReportText.h"
#include "sheets/CairoPicture.h"

namespace {

// A4 in points, and the margins around the text.
constexpr double kPageWidth = 595.276;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 50;
constexpr double kFooter = 30;   // from the page's bottom edge to the page number's baseline
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kContentBottom = kPageHeight - kMargin;

// Components run from 0 to 1, the range cairo_set_source_rgb takes.
struct Colour {
    double red;
    double green;
    double blue;
};
constexpr Colour kInk = {0, 0, 0};
constexpr Colour kGrey = {0x50 / 255.0, 0x50 / 255.0, 0x50 / 255.0};
constexpr Colour kMissingRed = {0x8a / 255.0, 0x1c / 255.0, 0x1c / 255.0};

// The fonts, one layout each; the page numbers have one of their own, for a page can end in the
// middle of a paragraph.
enum Font { kTitle, kHeading, kSubheading, kBody, kSmall, kMono, kPageNumber, kFontCount };
// Pango font descriptions (family, style, size in points) in the order of the Font enum. kSmall
// and kPageNumber share one description but keep separate layouts.
constexpr const char* kFonts[kFontCount] = {"DejaVu Sans Bold 18", "DejaVu Sans Bold 13", "DejaVu Sans Bold 11",
                                            "DejaVu Sans 10",      "DejaVu Sans 8.5",     "DejaVu Sans Mono 7.5",
                                            "DejaVu Sans 8.5"};

// Cairo's write callback. A short fwrite returns CAIRO_STATUS_WRITE_ERROR, which Cairo keeps as
// the surface's status and which WriteReportPdf checks after finishing.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
    return fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                           : CAIRO_STATUS_WRITE_ERROR;
}

// Draws down the pages: text a line at a time, so that a paragraph breaks across pages where it
// must, and pictures that start a new page when they do not fit under what is there.
class PdfPages {
public:
    // One layout per font is made under TextLock and tied to this page's cairo context.
    explicit PdfPages(cairo_t* cr) : cr(cr)
    {
        const std::lock_guard<std::mutex> hold(TextLock());
        for (int f = 0; f < kFontCount; ++f) {
            layouts[f] = MakeTextLayout(cr, kFonts[f], PANGO_ALIGN_LEFT, 0);
            // Points, not the screen's pixels: a 10-point font is 10 units of the page tall.
            pango_cairo_context_set_resolution(pango_layout_get_context(layouts[f]), 72);
            // After the resolution is changed the layout must be told, or it keeps measurements
            // from the old context.
            pango_layout_context_changed(layouts[f]);
        }
    }
    // The layouts are released under the same lock that was held to make them.
    ~PdfPages()
    {
        const std::lock_guard<std::mutex> hold(TextLock());
        for (PangoLayout* layout : layouts) {
            g_object_unref(layout);
        }
    }
    // A copy would unref the same layouts a second time, so copying is not allowed.
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    // `text` wrapped to the content's width, `after` points of room under it.
    void Text(Font font, const std::string& text, double after = 2, Colour colour = kInk)
    {
        // A unique_lock is used because the lock is dropped around each Need.
        std::unique_lock<std::mutex> hold(TextLock());
        PangoLayout* layout = layouts[font];
        const std::string valid = ValidText(text);
        pango_layout_set_text(layout, valid.c_str(), static_cast<int>(valid.size()));
        // The width is in Pango units: 495.276 x 1024 (PANGO_SCALE) gives 507162 after truncation.
        pango_layout_set_width(layout, static_cast<int>(kContentWidth * PANGO_SCALE));
        // Measured first, drawn after: drawing may tell the layout that its context changed, which
        // ends any walk over its lines.
        struct Line {
            double x;
            double height;
            double baseline;
        };
        std::vector<Line> lines;
        PangoLayoutIter* walk = pango_layout_get_iter(layout);
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(walk, nullptr, &logical);
            // The baseline minus the line's logical top gives the baseline's distance below that
            // top. For example, a top of 0 and a baseline of 9.5 points place the glyphs 9.5
            // points under y.
            lines.push_back(Line{static_cast<double>(logical.x) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE,
                                 static_cast<double>(pango_layout_iter_get_baseline(walk) - logical.y) / PANGO_SCALE});
        } while (pango_layout_iter_next_line(walk));
        pango_layout_iter_free(walk);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Need may call NewPage, and through it Number, which takes TextLock. std::mutex is
            // not recursive, so holding the lock here would deadlock.
            hold.unlock();
            Need(lines[i].height);
            hold.lock();
            cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
            // pango_cairo_show_layout_line draws with its origin on the baseline, so the point is
            // moved to the line's top plus its baseline offset.
            cairo_move_to(cr, kMargin + lines[i].x, y + lines[i].baseline);
            // The line is fetched again by index because the iterator is already freed. Number
            // uses its own layout, so this one's lines stay as measured.
            pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, static_cast<int>(i)));
            y += lines[i].height;
        }
        y += after;
    }

    // A heading kept with what follows it: it starts a new page when fewer than `keep` points
    // would be left under it.
    void Heading(Font font, const std::string& text, double before, double keep)
    {
        // For example, with y at 760, a `before` of 14 brings y to 774, and a `keep` of 60 gives
        // 834 > 791.89, so a new page starts.
        y += before;
        if (y + keep > kContentBottom) {
            NewPage();
        }
        Text(font, text, 4);
    }

    // The picture at the content's width (smaller when it would be taller than a page), with
    // `under` points kept free below it on its page.
    void Picture(cairo_surface_t* picture, double under)
    {
        // The scale fits both the width and the page's usable height less `under`. For a 1920x1080
        // frame, the width gives 495.276/1920 ≈ 0.258 and the height gives (791.89 - 50 - 30)/1080
        // ≈ 0.659, so 0.258 is used and the picture is drawn about 278.6 points tall.
        const double width = cairo_image_surface_get_width(picture);
        const double height = cairo_image_surface_get_height(picture);
        const double scale = std::min(kContentWidth / width, (kContentBottom - kMargin - under) / height);
        Need(height * scale + under);
        cairo_save(cr);
        cairo_translate(cr, kMargin, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        // `under` is only reserved by Need, not added to y, so the caption lines that follow land
        // in the room kept for them.
        y += height * scale + 3;
    }

    void Space(double points) { y += points; }

    // The last page's number; the document is done.
    void Finish() { Number(); }

private:
    // On a page that is still empty (y at kMargin) nothing breaks, so an item taller than the room
    // is drawn there rather than pushing out blank pages forever.
    void Need(double height)
    {
        if (y + height > kContentBottom && y > kMargin) {
            NewPage();
        }
    }
    // The page is numbered before cairo_show_page emits it; then the count and y restart for the
    // next page.
    void NewPage()
    {
        Number();
        cairo_show_page(cr);
        ++page;
        y = kMargin;
    }
    // A width of -1 turns off wrapping, and the text is centred. pango_cairo_show_layout draws
    // from the layout's top-left, so subtracting the baseline puts the baseline kFooter points
    // above the bottom edge.
    void Number()
    {
        const std::lock_guard<std::mutex> hold(TextLock());
        PangoLayout* layout = layouts[kPageNumber];
        const std::string text = "Page " + std::to_string(page);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        pango_layout_set_width(layout, -1);
        int width = 0;
        pango_layout_get_size(layout, &width, nullptr);
        const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        cairo_set_source_rgb(cr, kGrey.red, kGrey.green, kGrey.blue);
        cairo_move_to(cr, (kPageWidth - static_cast<double>(width) / PANGO_SCALE) / 2, kPageHeight - kFooter - baseline);
        pango_cairo_show_layout(cr, layout);
    }

    // Not owned: WriteReportPdf makes and destroys the context.
    cairo_t* cr;
    PangoLayout* layouts[kFontCount] = {};
    // The top of the next line, in points from the page's top edge.
    double y = kMargin;
    // Counted from 1 and numbered when each page ends.
    int page = 1;
};

// An empty title is drawn as "Case report", while the PDF metadata gets the title as given.
void DrawHead(PdfPages& pages, const ReportContent& content)
{
    const CaseInfo& info = content.info;
    pages.Text(kTitle, info.title.empty() ? "Case report" : info.title, 8);
    pages.Text(kBody, "Examiner: " + info.examiner);
    pages.Text(kBody, "Reference: " + info.reference);
    pages.Text(kBody, "Case opened: " + UtcText(info.created));
    pages.Text(kBody, "Report made: " + UtcText(content.madeAt));
}

void DrawSources(PdfPages& pages, const ReportContent& content)
{
    // The heading asks for 60 points under it, so it is not left alone at the foot of a page.
    pages.Heading(kHeading, "Recordings", 14, 60);
    if (content.sources.empty()) {
        pages.Text(kBody, "The case names no recording.");
    }
    for (const CaseSource& source : content.sources) {
        pages.Text(kBody, source.path, 1);
        pages.Text(kMono, ByteCountText(source.size) + ", SHA-256 " + source.sha256, 6, kGrey);
    }
}

// Follows the same cursor over the pictures as the HTML writer. Here a null surface marks a camera
// with no picture.
int32_t DrawBookmarks(PdfPages& pages, const ReportContent& content, ReportPictures& pictures, std::string* problem)
{
    pages.Heading(kHeading, "Bookmarks", 14, 60);
    if (content.bookmarks.empty()) {
        pages.Text(kBody, "The case has no bookmark.");
    }
    size_t next = 0;
    for (size_t b = 0; b < content.bookmarks.size(); ++b) {
        const CaseBookmark& bookmark = content.bookmarks[b];
        pages.Heading(kSubheading, bookmark.title, 10, 50);
        pages.Text(kBody, CaseTimesText(bookmark) + " \u00b7 " + CaseCamerasText(bookmark), 3, kGrey);
        if (!bookmark.note.empty()) {
            pages.Text(kBody, bookmark.note, 3);
        }
        if (!bookmark.tags.empty()) {
            std::string tags = "Tags: ";
            for (size_t t = 0; t < bookmark.tags.size(); ++t) {
                tags += (t == 0 ? "" : ", ") + bookmark.tags[t];
            }
            pages.Text(kBody, tags, 3);
        }
        for (; next < pictures.Count() && pictures.All()[next].bookmark == b; ++next) {
            const ReportPicture* picture = nullptr;
            const int32_t made = pictures.Get(next, &picture, problem);
            if (made != kReportOk) {
                return made;
            }
            const std::string camera = CameraName(picture->channel);
            if (picture->surface == nullptr) {
                pages.Text(kBody, camera + ": no picture: " + picture->reason, 4, kMissingRed);
                continue;
            }
            // The 30 points kept under the picture leave room on its page for the caption drawn
            // next.
            pages.Space(4);
            pages.Picture(picture->surface, 30);
            pages.Text(kSmall, camera + ", " + picture->caption + " \u00b7 " + content.picturesFolder + "/" +
                                   picture->fileName + " \u00b7 " + ByteCountText(picture->size), 1, kGrey);
            pages.Text(kMono, "SHA-256 " + picture->sha256, 6, kGrey);
        }
    }
    return kReportOk;
}

void DrawOutputs(PdfPages& pages, const ReportContent& content)
{
    pages.Heading(kHeading, "Snapshots and exports", 14, 60);
    if (content.outputs.empty()) {
        pages.Text(kBody, "None made.");
    }
    for (const CaseOutput& output : content.outputs) {
        pages.Text(kBody, output.kind + ": " + output.path, 1);
        pages.Text(kMono, ByteCountText(output.size) + ", SHA-256 " + output.sha256, 6, kGrey);
    }
}

void DrawLog(PdfPages& pages, const ReportContent& content)
{
    pages.Heading(kHeading, "Log", 14, 60);
    for (const CaseLogEntry& entry : content.entries) {
        pages.Text(kSmall, UtcText(entry.time) + " \u00b7 " + entry.user + " \u00b7 " + entry.action, 1);
        pages.Text(kSmall, entry.detail, 1, kGrey);
        pages.Text(kMono, entry.hash, 5, kGrey);
    }
}

}  // namespace

// PdfPages lives in an inner scope, so its layouts are released before the context is destroyed.
int32_t WriteReportPdf(FILE* out, const ReportContent& content, ReportPictures& pictures, std::string* problem)
{
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteToFile, out, kPageWidth, kPageHeight);
    const std::string title = ValidText(content.info.title);
    const std::string creator = "KvrPlayer " + content.version;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    cairo_t* cr = cairo_create(surface);
    int32_t result = kReportOk;
    {
        PdfPages pages(cr);
        DrawHead(pages, content);
        DrawSources(pages, content);
        result = DrawBookmarks(pages, content, pictures, problem);
        if (result == kReportOk) {
            DrawOutputs(pages, content);
            DrawLog(pages, content);
            pages.Text(kSmall, "Made by " + creator + " on " + UtcText(content.madeAt) + ".", 0, kGrey);
            pages.Finish();
        }
    }
    // The context's status is read before it is destroyed, since it reports drawing errors.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Finishing writes the rest of the document through WriteToFile, so a write error can appear
    // only now, in the surface's status.
    cairo_surface_finish(surface);
    const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    // A failure from the pictures keeps its own code and problem; only an otherwise good report is
    // turned into kReportWriteFailed.
    if (result == kReportOk && (!drawn || !finished)) {
        *problem = std::string("the report cannot be written: ") + strerror(errno);
        result = kReportWriteFailed;
    }
    return result;
}
