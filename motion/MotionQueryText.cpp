/*
 * Writes a query's sensitivity, shortest interval and regions as one line; the time window is not
 * written.
 */
#include "motion/MotionQueryText.h"

std::string MotionQueryText(const MotionQuery& query)
{
    // The duration is shown to one decimal, cut off rather than rounded: 250 and 259 hundredths
    // both give "2.5".
    std::string text = "sensitivity " + std::to_string(query.sensitivity) + ", intervals of at least " +
                       std::to_string(query.minHundredths / 100) + "." + std::to_string(query.minHundredths % 100 / 10) +
                       " s, ";
    if (query.regions.empty()) {
        return text + "the whole picture";
    }
    text += query.regions.size() == 1 ? "region" : "regions";
    for (size_t i = 0; i < query.regions.size(); ++i) {
        const MotionRegion& region = query.regions[i];
        text += (i == 0 ? " " : "; ") + std::to_string(region.x) + "," + std::to_string(region.y) + "," +
                std::to_string(region.width) + "," + std::to_string(region.height);
    }
    return text;
}
