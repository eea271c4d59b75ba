/*
 * Fills a ReportContent from the case's info, sources, bookmarks, outputs and log, then drops the
 * outputs of kind report-picture.
 */
#include "report/ReportContent.h"

#include <algorithm>

#include "report/CaseReport.h"

int32_t ReadReportContent(CaseFile& file, ReportContent* content, std::string* problem)
{
    // The reads stop at the first that fails, by the short-circuit of ||, and the case's own
    // problem text is added when it has one.
    if (file.Info(&content->info) != kCaseOk || file.Sources(&content->sources) != kCaseOk ||
        file.Bookmarks(&content->bookmarks) != kCaseOk || file.Outputs(&content->outputs) != kCaseOk ||
        file.Entries(&content->entries) != kCaseOk) {
        *problem = "the case cannot be read" + (file.Problem().empty() ? std::string() : ": " + file.Problem());
        return kReportCaseFailed;
    }
    std::erase_if(content->outputs, [](const CaseOutput& output) { return output.kind == "report-picture"; });
    return kReportOk;
}
