#include "cli/heap.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace azl::cli {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Arrays up to the largest size the library allows come from the heap,
  // and the heap is not shrunk back while the process lives.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}

}  // namespace azl::cli
