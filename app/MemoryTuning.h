// How the C library's allocator treats the game's big blocks.
//
// The loading screen decodes hundreds of pictures on the job queue's workers; each worker
// allocates in an arena of its own, and the picture is freed on the main thread once it is
// uploaded. The allocator's default moves its "big block" threshold up to the largest block
// freed so far, so after the first picture every later one came out of a worker's arena, and
// an arena keeps most of what is freed in it: from the splash to a won level 1 the peak was
// about 35 MB higher. With a fixed threshold a picture is always a mapping of its own, and
// freeing it gives the pages back.
#pragma once

#include <cstddef>

// Blocks of this size or more always get a mapping of their own.
inline constexpr std::size_t kOwnMappingBytes = 256 * 1024;

// Call once at start-up, before any thread starts. False where the allocator has no such
// setting (another C library, or a sanitizer's allocator).
bool keepBigBlocksReturnable();
