#pragma once
// Room made ahead in a thread's heap. glibc grows the heap of a thread other than the
// first one page at a time, and each step changes the process's address space under a
// lock that every other thread's page fault waits for: threads that read a plan of years
// side by side, each making thousands of small allocations, spent much of a first load
// waiting on one another so. A thread about to make that much grows its heap first, in
// one step, and leaves the room free; it is reserved, not touched.

#include <QtGlobal>

namespace pemby {

// Grows this thread's heap to about `bytes` of free room, once: a later call asking no
// more than an earlier one does nothing.
void growHeapAhead(qsizetype bytes);

} // namespace pemby
