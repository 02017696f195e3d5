#pragma once
// Hints about large buffers to the system's memory manager.
#include <cstddef>

namespace zyl::mem {

// Asks for large pages behind a buffer that is about to be filled: a large
// source file's tokens take tens of megabytes, and touching them page by
// page costs more than lexing them. Does nothing where it is not supported.
void prefer_large_pages(void* data, size_t bytes);

}  // namespace zyl::mem
