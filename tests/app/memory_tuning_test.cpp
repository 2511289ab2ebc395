#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define JUMPGAME_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define JUMPGAME_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace {

#if defined(__GLIBC__) && !defined(JUMPGAME_SANITIZED_ALLOCATOR)
size_t mappedBytes() {
    return mallinfo2().hblkhd;
}

// A picture freed after upload must not move the threshold up: the next picture of the same
// size would then come out of an arena, which keeps its pages.
TEST(MemoryTuningTest, BigBlocksKeepTheirOwnMappingAfterOneIsFreed) {
    ASSERT_TRUE(keepBigBlocksReturnable());
    // A block that a free chunk of the heap can hold is served from it, mapping or not, and
    // tests that ran before in this process may have left such chunks: the block is made
    // bigger than everything free in the heap, so only the threshold decides where it goes.
    constexpr size_t kPicture = 4 * 1024 * 1024;  // a 1024 × 1024 RGBA picture
    const size_t size = kPicture + mallinfo2().fordblks;
    for (int round = 0; round < 3; ++round) {
        const size_t before = mappedBytes();
        void* volatile block = std::malloc(size);  // kept, whatever the optimiser sees
        ASSERT_NE(block, nullptr);
        std::memset(block, round, size);
        EXPECT_GE(mappedBytes(), before + size) << "round " << round;
        std::free(block);
        EXPECT_LE(mappedBytes(), before) << "freed, its pages go back; round " << round;
    }
}
#else
TEST(MemoryTuningTest, BigBlocksKeepTheirOwnMappingAfterOneIsFreed) {
    GTEST_SKIP() << "the sanitizer's allocator, or another C library, has no such setting";
}
#endif

}  // namespace
