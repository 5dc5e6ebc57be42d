#include "heapahead.h"

#include <algorithm>
#include <cstdlib>

namespace pemby {

void growHeapAhead(qsizetype bytes)
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    // glibc maps a block this large or larger on its own whatever was given back before.
    constexpr qsizetype most = 32 * 1024 * 1024;
    thread_local qsizetype grown = 0;
    bytes = std::min(bytes, most);
    if (bytes <= grown)
        return;
    // A block this large is mapped on its own until one such is given back: glibc then
    // takes blocks up to its size from the heaps, in every thread, as it does after any
    // large block goes back. The second is taken from this thread's heap, which grows by
    // all of it in one step, and given back it stays there as free room.
    for (int i = 0; i < 2; ++i) {
        void* const block = std::malloc(size_t(bytes));
        // Kept from being optimised away with its pair.
        asm volatile("" : : "r"(block) : "memory");
        std::free(block);
    }
    grown = bytes;
#else
    Q_UNUSED(bytes);
#endif
}

} // namespace pemby
