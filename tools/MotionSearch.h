// What the commands that ask where something moved take alike (motion, export --motion-only):
// the options of the question, and a camera's motion index from the cache or built.
#pragma once

#include <cstdint>
#include <vector>

#include "motion/MotionIndex.h"
#include "motion/MotionQuery.h"

struct ToolRecordings;

struct MotionRun {
    MotionIndex index;
    bool fromCache = false;
    double seconds = 0;
};

// Takes --region, --sensitivity or --min-seconds (`command` names the command in a complaint)
// as an OptionTaker does; kOptionUnknown for any other option.
int TakeMotionOption(const char* command, const char* name, const char* value, MotionQuery* query);
// A number of seconds, a fraction allowed, from 0 to 10^9: 2 with `hundredths` set, or
// kOptionWrongValue.
int TakeSeconds(const char* value, int64_t* hundredths);

// The channel's index from the cache (unless `useCache` is false), else built and kept. 0, or 1
// after saying why.
int MotionIndexOf(const ToolRecordings& recordings, int32_t channel, bool useCache, MotionRun* run);
// The intervals of the channel's motion that `query` asks for. 0; 1 after saying why; 2 for a
// region wholly outside the picture, after saying so.
int FindCameraMotion(const ToolRecordings& recordings, int32_t channel, const MotionQuery& query, bool useCache,
                     MotionRun* run, std::vector<MotionInterval>* intervals);
