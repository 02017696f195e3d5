#pragma once
// Hints about large buffers to the system's memory manager.
#include <cstddef>

namespace zyl::mem {

// Asks for large pages behind a buffer that is about to be filled: a large
// source file's tokens take tens of megabytes, and touching them page by
// page costs more than lexing them. Does nothing where it is not supported.
void prefer_large_pages(void* data, size_t bytes);

// Gives the memory between `from` and `to`, whose contents are no longer
// needed, back to the system in whole stretches of 2 MiB; the pages read
// as zero bytes afterwards where it is supported. Answers the end of what
// it gave back, or `from` when the stretch was too short.
void* return_pages(void* from, void* to);

// The same in whole pages, for a buffer about to be freed into the heap:
// what the heap hands out again from there is faulted in afresh, and until
// then takes no memory. Leaves the bytes on the buffer's two ends alone.
void return_heap_pages(void* from, void* to);

// The first page boundary at or after `p`: where the memory return_pages
// gives back starts.
void* page_after(void* p);

}  // namespace zyl::mem
