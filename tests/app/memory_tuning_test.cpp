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
    constexpr size_t kPicture = 4 * 1024 * 1024;  // a 1024 × 1024 RGBA picture
    for (int round = 0; round < 3; ++round) {
        const size_t before = mappedBytes();
        void* volatile block = std::malloc(kPicture);  // kept, whatever the optimiser sees
        ASSERT_NE(block, nullptr);
        std::memset(block, round, kPicture);
        EXPECT_GE(mappedBytes(), before + kPicture) << "round " << round;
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
