#include "platform/ThreadNiceness.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

int32_t SetThisThreadNiceness(int32_t niceness)
{
    // On Linux a thread's id names it alone to setpriority.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), niceness) == 0 ? 0 : -1;
}
