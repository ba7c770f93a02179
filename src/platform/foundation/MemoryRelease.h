#pragma once

// Hands the pages of freed memory back to the system. glibc keeps what a large free released
// (decoded pictures, a closed screen's buffers) in its heaps and returns it only from the top
// of a heap, so without this a process stays as large as its peak. Call it where much was just
// freed; it is a no-op where the allocator has no such call.
namespace memory_release {

// Once, first thing in main (after heap_warmup::warmInBackground, whose reserve relies on glibc's
// own thresholds): from then on a worker thread's heap hands back its free top of more than
// 8 MiB as soon as it forms, and blocks of 4 MiB and more are mapped on their own whatever was
// freed before. Without it a picture worker's heap could keep up to 64 MiB of touched free
// memory that returnFreedMemory cannot reach. A no-op where the allocator is not glibc's.
void limitKeptFreeMemory();

// At once, on the calling thread (the walk over the heaps takes a few milliseconds).
void returnFreedMemory();
// Once on the next turn of the main loop, however many times it is asked before then: for
// frees that finish after the caller returns (a screen's children, its models).
void returnFreedMemorySoon();
// The process's resident memory (VmRSS) in KiB; 0 where /proc cannot tell.
long long residentKiB();

} // namespace memory_release
