#include "MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool keepBigBlocksReturnable() {
#if defined(__GLIBC__)
    // Setting it also turns off the threshold's growth.
    return mallopt(M_MMAP_THRESHOLD, int(kOwnMappingBytes)) == 1;
#else
    return false;
#endif
}
