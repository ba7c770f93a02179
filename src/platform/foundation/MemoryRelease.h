#pragma once

// Hands the pages of freed memory back to the system. glibc keeps what a large free released
// (decoded pictures, a closed screen's buffers) in its heaps and returns it only from the top
// of a heap, so without this a process stays as large as its peak. Call it where much was just
// freed; it is a no-op where the allocator has no such call.
namespace memory_release {

// At once, on the calling thread (the walk over the heaps takes a few milliseconds).
void returnFreedMemory();
// Once on the next turn of the main loop, however many times it is asked before then: for
// frees that finish after the caller returns (a screen's children, its models).
void returnFreedMemorySoon();
// The process's resident memory (VmRSS) in KiB; 0 where /proc cannot tell.
long long residentKiB();

} // namespace memory_release
