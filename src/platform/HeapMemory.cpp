#include "HeapMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapMemory {

void keepLargeBlocksMapped()
{
#ifdef __GLIBC__
    // Setting it turns off the allocator's raising of it, which left the blocks of worker
    // threads in their heaps. Lists and texts of a few MiB (the lists of 10,000 chats, a long
    // reply) stay below it: mapped blocks that small cost a page fault per page and a flush of
    // every core's address cache when freed, at each keystroke of a search.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void releaseFreed()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace HeapMemory
