#include "platform/FreedMemory.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The address checker's own allocator, which serves every allocation in such a build.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

// The allocator's own starting bound, kept for the whole run.
constexpr int kLargeBlockBytes = 128 * 1024;

}  // namespace

void KeepLargeBlocksApart()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

void ReturnFreedMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}
