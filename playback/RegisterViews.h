// The views of a recording just opened: the owner makes one for each of the reader's channels and
// each view's handler is registered for its channel, in the order of the reader's sorted list.
#pragma once

#include <memory>
#include <vector>

#include "playback/ViewLinks.h"

class ChannelView;
class MediaFileMng;
class ViewOwner;

// Clears the owner's registry, then makes and registers the views. The channel views among them
// are bound to `links` (when given) and listed in `views` (when given). A null owner does nothing.
void RegisterChannelViews(ViewOwner* owner, const MediaFileMng& reader,
                          const std::shared_ptr<const ViewLinks>& links = nullptr,
                          std::vector<ChannelView*>* views = nullptr);
