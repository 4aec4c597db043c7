#include "HeapMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapMemory {

void keepLargeBlocksMapped()
{
#ifdef __GLIBC__
    // The allocator's own starting value; setting it turns off its raising.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void releaseFreed()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace HeapMemory
