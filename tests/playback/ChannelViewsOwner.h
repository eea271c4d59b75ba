// Channel views without a window for the tests: `View` holds its ChannelView as `channel` (and
// makes its feed); the owner makes them as a recording opens and offers them to exact steps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "playback/ChannelView.h"
#include "playback/StepView.h"
#include "playback/ViewOwner.h"

class QelSmartLcid2Callback;

template <typename View>
class ChannelViewsOwner : public ViewOwner, public StepViews {
public:
    explicit ChannelViewsOwner(QelSmartLcid2Callback* registry) : registry(registry) {}

    int32_t CreateViews(int32_t count) override
    {
        views.clear();
        for (int32_t i = 0; i < count; ++i) {
            views.push_back(std::make_unique<View>());
        }
        return count;
    }
    ChannelHandler ViewHandler(int32_t index) override { return views[static_cast<size_t>(index)]->channel.Handler(); }
    QelSmartLcid2Callback* Registry() override { return registry; }
    StepView* StepViewAt(int32_t index) override
    {
        return index >= 0 && static_cast<size_t>(index) < views.size() ? &views[static_cast<size_t>(index)]->channel
                                                                        : nullptr;
    }
    void ShowPosition(int32_t) override {}

    std::vector<std::unique_ptr<View>> views;

private:
    QelSmartLcid2Callback* registry;
};
