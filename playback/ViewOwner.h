// Who shows the channels of the recording that opens: it makes the views, gives each view's
// handler and the registry they are registered in (RegisterChannelViews). The main window's grid
// implements it for the program; tools and tests implement it without any window.
#pragma once

#include <cstdint>

#include "recording/ChannelHandler.h"

class QelSmartLcid2Callback;

class ViewOwner {
public:
    virtual ~ViewOwner() = default;
    // Makes at least `count` views when it can; returns how many views there are.
    virtual int32_t CreateViews(int32_t count) = 0;
    // Context and callback of view `index`, below the count CreateViews returned.
    virtual ChannelHandler ViewHandler(int32_t index) = 0;
    virtual QelSmartLcid2Callback* Registry() = 0;
};
