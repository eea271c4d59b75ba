// A case's report as one HTML file: UTF-8, its style inline, every picture embedded as a data: URI
// with its SHA-256 and the name of its copy in the pictures folder beside it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ReportPictures;
struct ReportContent;

// Writes the report to `out`, making the pictures as it reaches them. kReportOk, or
// kReportWriteFailed with `problem` saying why.
int32_t WriteReportHtml(FILE* out, const ReportContent& content, ReportPictures& pictures, std::string* problem);
