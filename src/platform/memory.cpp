#include "platform/memory.h"

#include <sys/mman.h>

namespace platform {

bool memoryAvailable(qsizetype bytes)
{
    if (bytes <= 0)
        return true;
    // Mapped as malloc maps a large block, so the same limits answer; the
    // pages are never touched, so nothing is committed.
    void* p = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    munmap(p, size_t(bytes));
    return true;
}

} // namespace platform
