// What is said in the debug log while one of these lives: it takes the log's sink when made and
// gives it back when gone.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"

class DebugLines : public DebugOutputSink {
public:
    DebugLines() { DebugOutputSetSink(this); }
    ~DebugLines() override { DebugOutputSetSink(nullptr); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    void Write(const char* text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(text);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};
