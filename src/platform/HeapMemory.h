#pragma once

// How the program's heap gives memory back to the system.
namespace HeapMemory {

// Keeps blocks of 4 MiB and more in mappings of their own, freed at once. Left to itself, the
// allocator raises that threshold each time such a block is freed, after which large blocks of
// decoded chats and pictures land in the per-thread heaps and stay there. Called first thing.
void keepLargeBlocksMapped();

// Gives the pages freed to the allocator back to the system.
void releaseFreed();

} // namespace HeapMemory
