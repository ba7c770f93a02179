// Loaded into a bounded child's processes (LD_PRELOAD): when the C library refuses an allocation,
// which under an address-space bound means the bound was met, the process writes the size it
// asked for to the file named by LANXU_ALLOCATION_REFUSED_NOTE, once. The client reads the note
// when the child ends without its result, to tell a child stopped by its bound from one that
// failed otherwise; the bound alone is what stops it.
//
// The allocations go on to the C library's own functions, so this must not be loaded beside
// another allocator (BoundChildProcess leaves it out when LD_PRELOAD is already set).
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* old, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static atomic_int noted;

// Inside an allocator: system calls only, no allocation.
static void noteRefusal(size_t size) {
    if (atomic_exchange(&noted, 1)) {
        return;
    }
    const int saved = errno;
    const char* path = getenv("LANXU_ALLOCATION_REFUSED_NOTE");
    const int fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        char line[24];
        size_t at = sizeof line;
        line[--at] = '\n';
        do {
            line[--at] = (char)('0' + size % 10);
            size /= 10;
        } while (size > 0 && at > 0);
        (void)!write(fd, line + at, sizeof line - at);
        close(fd);
    }
    errno = saved;
}

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    if (!block) {
        noteRefusal(size);
    }
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    if (!block && count > 0 && size > 0) {
        noteRefusal(count > (size_t)-1 / size ? (size_t)-1 : count * size);
    }
    return block;
}

void* realloc(void* old, size_t size) {
    void* block = __libc_realloc(old, size);
    if (!block && size > 0) {
        noteRefusal(size);
    }
    return block;
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    if (!block) {
        noteRefusal(size);
    }
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* block = memalign(alignment, size);
    if (!block) {
        return ENOMEM;
    }
    *out = block;
    return 0;
}
