/*
 * Checks the engine's random numbers, its log and its reference counting through their public
 * calls. The seed and the log file are set by one call and used by later ones, so the order of
 * calls within a test matters. The reference tests count destructor runs through a pointer to a
 * local integer, which proves a deletion without reading the freed object.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "tests/support/TestEnv.h"

namespace {

std::vector<int> draw(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(eng::randomInt());
    return out;
}

TEST(RandomTest, FixedSeedRepeatsTheRunAndIgnoresTheGamesSeeds) {
    eng::fixRandomSeed(7);
    std::vector<int> first = draw(20);
    eng::fixRandomSeed(7);
    eng::seedRandom(99);  // the game seeding from the clock must not break a fixed run
    EXPECT_EQ(draw(20), first);
    EXPECT_TRUE(eng::isRandomSeedFixed());
    eng::fixRandomSeed(8);
    EXPECT_NE(draw(20), first);
    // The fixed seed outlives the test, so later tests in the same process draw from this one
    // until another is set.
    eng::fixRandomSeed(12345);
}

TEST(RandomTest, RangesAreInclusiveAndInBounds) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = eng::randomRange(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen.insert(v);
        float f = eng::random01();
        ASSERT_GE(f, 0.f);
        ASSERT_LT(f, 1.f);
        ASSERT_GE(eng::randomInt(), 0);
    }
    // With 2000 draws over five values, a missing one means an end of the range is excluded, not
    // bad luck: -2, -1, 0, 1 and 2 must all turn up.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(eng::randomRange(5, 5), 5);
    // Bounds the wrong way round neither fail nor swap: the first one comes back.
    EXPECT_EQ(eng::randomRange(9, 3), 9);
}

TEST(LogTest, FormatsAndWritesTheLogFile) {
    std::string path = testenv::freshWritableDir() + "/test.log";
    eng::setLogFile(path);
    eng::log("level %d has %s", 12, "spikes");
    eng::log("trailing newline\n");
    eng::setLogFile("");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "level 12 has spikes\ntrailing newline\n");

    testenv::LogCapture capture;
    std::string longText(2000, 'x');
    eng::log("%s!", longText.c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], longText + "!");
}

// Suite name contains "Thread": CI runs it under ThreadSanitizer.
TEST(LogThreadTest, LinesFromSeveralThreadsStayWhole) {
    testenv::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) eng::log("worker %d line %d", t, i);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(capture.lines().size(), 400u);
    EXPECT_EQ(capture.count("worker 3 line 99"), 1u);
}

TEST(RefTest, AutoreleasePoolDropsItsReferenceOnDrain) {
    struct Counted : eng::Ref {
        explicit Counted(int* d) : deaths(d) {}
        ~Counted() override { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    auto* kept = new Counted(&deaths);
    auto* dropped = new Counted(&deaths);
    kept->autorelease();
    dropped->autorelease();
    // kept now has two references, the one from new and this one. The drain takes one from each
    // object: kept goes from 2 to 1, dropped from 1 to 0 and dies.
    kept->retain();
    EXPECT_TRUE(eng::AutoreleasePool::instance().contains(kept));
    eng::AutoreleasePool::instance().drain();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    {
        // Copying a RefPtr adds a reference too: 1 + 2 = 3. The end of the scope takes both back,
        // so the release below is the last.
        eng::RefPtr<Counted> a(kept);
        eng::RefPtr<Counted> b = a;
        EXPECT_EQ(kept->getReferenceCount(), 3u);
    }
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST(RefTest, RetainAndReleaseInsideTheDestructorDoNotDeleteAgain) {
    // A destructor that hands itself to a helper which retains and releases it (as removing
    // a dying node's actions would) must not free the object a second time.
    struct SelfTouching : eng::Ref {
        explicit SelfTouching(int* d) : deaths(d) {}
        ~SelfTouching() override {
            retain();
            release();
            ++*deaths;
        }
        int* deaths;
    };
    int deaths = 0;
    (new SelfTouching(&deaths))->release();
    EXPECT_EQ(deaths, 1);
}

}  // namespace
