// MapPages: the whole pages of [from, to) mapped in one call, before the
// memory is first written. Memory written for the first time costs a page
// fault per page, about 3 us here (several times the work of a page of
// cells), and the faults of two threads do not overlap; one call per block
// costs about two thirds of that. Advice only: a kernel without the call
// (before Linux 5.14) leaves the pages to fault as they are written, and
// nothing stored there changes.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

inline void MapPages(const void* from, const void* to) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
  if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}
