// The debug assertion: reported through the handler in Debug and sanitizer builds, not even
// evaluated in release builds; the programmer errors the engine checks with it.
#include "engine/base/Assert.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"

namespace {

std::vector<std::string> g_failures;

void record(const char*, const char* message, const char*, int) {
    g_failures.emplace_back(message);
}

class AssertTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_failures.clear();
        previous_ = eng::setAssertHandler(&record);
    }
    void TearDown() override {
        eng::setAssertHandler(previous_);
        eng::Director::destroyInstance();
    }
    // What a failed check reports, or nothing where checks are compiled out.
    static std::vector<std::string> expected(std::vector<std::string> messages) {
        return eng::kAssertsEnabled ? messages : std::vector<std::string>{};
    }

private:
    eng::AssertHandler previous_ = nullptr;
};

TEST_F(AssertTest, CheckedInDebugBuildsAndNotEvenEvaluatedInRelease) {
    int evaluated = 0;
    ENG_ASSERT(++evaluated > 1, "the first evaluation is 1");
    ENG_ASSERT(evaluated >= 0, "holds");
    EXPECT_EQ(evaluated, eng::kAssertsEnabled ? 1 : 0);
    EXPECT_EQ(g_failures, expected({"the first evaluation is 1"}));
}

// Releases itself once more while it is being destroyed: a release with nobody holding it.
class ReleasedTooOften : public eng::Ref {
public:
    ~ReleasedTooOften() override { release(); }
};

TEST_F(AssertTest, ReleaseWithANullCountIsReported) {
    auto* object = new ReleasedTooOften();
    object->release();  // the last reference: deletes, and the destructor releases again
    EXPECT_EQ(g_failures, expected({"release of an object nobody holds: one release too many"}));
}

TEST_F(AssertTest, EngineCallsOffTheMainThreadAreReported) {
    EXPECT_TRUE(eng::isMainThread());
    eng::Director::getInstance();
    bool workerIsMain = true;
    eng::Node* node = nullptr;
    std::thread worker([&] {
        workerIsMain = eng::isMainThread();
        node = new eng::Node();  // engine objects belong to the main thread
    });
    worker.join();
    node->release();
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(g_failures, expected({"making a node is for the main thread only"}));
}

TEST(AssertDeathTest, TheDefaultHandlerNamesTheFailureAndAborts) {
    EXPECT_DEATH(eng::assertionFailed("x > 0", "x must be positive", "here.cpp", 12),
                 "here.cpp:12: assertion failed: x must be positive \\(x > 0\\)");
}

}  // namespace
