#include "platform/heap_tuning.h"

// <malloc.h> also brings the C library's <features.h>, which says whether this is glibc: the test
// below must come after it, or it never holds and the tuning silently does nothing.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace tesmora::platform {

void keep_freed_heap_for_reuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

} // namespace tesmora::platform
