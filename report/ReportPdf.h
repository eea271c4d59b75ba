// A case's report as a PDF (A4, Cairo's PDF surface, Pango for the text): the HTML report's
// sections in the same order, text wrapped to the page, each picture scaled to the page's width at
// its full resolution, new pages as they fill and each page numbered.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ReportPictures;
struct ReportContent;

// Writes the report to `out`, making the pictures as it reaches them (`pictures` started with
// their surfaces kept). kReportOk, or kReportWriteFailed with `problem` saying why.
int32_t WriteReportPdf(FILE* out, const ReportContent& content, ReportPictures& pictures, std::string* problem);
