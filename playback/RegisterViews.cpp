/*
 * Builds the views for a newly opened recording and registers each view's handler with the owner's
 * registry, matched to the reader's channels by index.
 */
#include "playback/RegisterViews.h"

#include <algorithm>

#include "playback/ChannelView.h"
#include "playback/ViewOwner.h"
#include "recording/MediaFileMng.h"
#include "recording/QelSmartLcid2Callback.h"

void RegisterChannelViews(ViewOwner* owner, const MediaFileMng& reader, const std::shared_ptr<const ViewLinks>& links,
                          std::vector<ChannelView*>* views)
{
    // The list is emptied first, so every early return leaves it empty.
    if (views != nullptr) {
        views->clear();
    }
    if (owner == nullptr) {
        return;
    }
    QelSmartLcid2Callback* registry = owner->Registry();
    if (registry != nullptr) {
        registry->Clear();
    }
    if (reader.channelCount <= 0) {
        return;
    }
    const int32_t made = owner->CreateViews(reader.channelCount);
    if (registry == nullptr) {
        return;
    }
    // Only indices both made and read are registered: 3 views for 4 channels registers channels 0
    // to 2.
    const int32_t registered = std::min(made, reader.channelCount);
    for (int32_t i = 0; i < registered; ++i) {
        const ChannelHandler handler = owner->ViewHandler(i);
        registry->Register(reader.channels[i], handler);
        // A handler that is not a channel view stays registered but is neither bound nor listed.
        ChannelView* view = ChannelView::Of(handler);
        if (view == nullptr) {
            continue;
        }
        if (links != nullptr) {
            view->Bind(links);
        }
        if (views != nullptr) {
            views->push_back(view);
        }
    }
}
