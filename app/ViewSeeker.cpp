#include "app/ViewSeeker.h"

#include "playback/PlayerSession.h"
#include "ui/views/CCameraWindow.h"

int32_t ViewSeeker::ToRecord(int32_t position, int64_t instant, bool exact)
{
    if (session == nullptr) {
        return kSessionNoEngine;
    }
    grid->ResetOverlays();
    return session->Seek(position, instant, exact);
}

int32_t ViewSeeker::ToTime(int64_t hundredths, bool exact)
{
    if (!Opened()) {
        return kSessionNotOpen;
    }
    int32_t position = 0;
    int64_t instant = -1;
    // A time the recording does not reach leaves the views as they are.
    const int32_t found = session->FindTime(hundredths, &position, &instant);
    return found != 0 ? found : ToRecord(position, instant, exact);
}
