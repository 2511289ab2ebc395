// The engine's job queue: every job runs once on a worker, results come back on the main
// thread in a frame, and shutting down runs what is queued before the workers are joined.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/JobQueue.h"
#include "tests/support/DirectorFixture.h"

namespace {

TEST(JobQueueThreadTest, RunsEveryJobOnceOffTheCallingThreads) {
    eng::JobQueue queue(3);
    EXPECT_EQ(queue.workerCount(), 3u);
    std::vector<std::atomic<int>> runs(200);
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p)
        posters.emplace_back([&, p] {
            for (int i = p * 50; i < (p + 1) * 50; ++i)
                queue.post([&, i] {
                    ++runs[size_t(i)];
                    std::lock_guard<std::mutex> lock(idsMutex);
                    ids.insert(std::this_thread::get_id());
                });
        });
    for (std::thread& t : posters) t.join();
    queue.waitUntilIdle();
    EXPECT_EQ(queue.pendingCount(), 0u);
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    EXPECT_FALSE(ids.count(std::this_thread::get_id()));
    EXPECT_LE(ids.size(), 3u);
}

// A run that posts nothing starts no thread; one more starts only while every started worker
// is busy, up to the pool's size.
TEST(JobQueueThreadTest, WorkersStartOnlyWhenJobsWaitForThem) {
    eng::JobQueue queue(3);
    queue.waitUntilIdle();
    EXPECT_EQ(queue.startedWorkerCount(), 0u);
    queue.post([] {});
    queue.waitUntilIdle();
    queue.post([] {});
    queue.waitUntilIdle();
    EXPECT_EQ(queue.startedWorkerCount(), 1u) << "the idle worker took the second job";

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    for (int i = 0; i < 5; ++i)
        queue.post([&runs, released] {
            released.wait();
            ++runs;
        });
    EXPECT_EQ(queue.startedWorkerCount(), 3u);
    release.set_value();
    queue.waitUntilIdle();
    EXPECT_EQ(runs.load(), 5);
    EXPECT_EQ(queue.startedWorkerCount(), 3u);
    EXPECT_EQ(queue.workerCount(), 3u);
}

TEST(JobQueueThreadTest, ShuttingDownRunsWhatIsQueuedAndWhatJobsPostMeanwhile) {
    std::atomic<int> runs{0};
    {
        eng::JobQueue queue(2);
        for (int i = 0; i < 100; ++i)
            queue.post([&] {
                ++runs;
                queue.post([&] { ++runs; });  // a follow-up posted while the queue winds down
            });
    }  // joined here
    EXPECT_EQ(runs.load(), 200);
}

// A burst of posts wakes only the workers it needs, but every worker still gets to work: jobs
// that each wait for all the workers to be busy at once finish only if they all run together,
// whether they are posted in a burst, after a pause or by other jobs.
TEST(JobQueueThreadTest, EveryWorkerJoinsInWhenJobsPileUp) {
    constexpr unsigned kWorkers = 4;
    eng::JobQueue queue(kWorkers);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::mutex mutex;
        std::condition_variable changed;
        unsigned together = 0;
        int gaveUp = 0;
        auto meet = [&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++together;
            changed.notify_all();
            // Only a lost wake-up keeps a worker away; the wait is a guard against hanging.
            if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return together >= kWorkers; }))
                ++gaveUp;
        };
        if (round == 0) {
            for (unsigned i = 0; i < 3 * kWorkers; ++i) queue.post(meet);
        } else if (round == 1) {
            queue.post(meet);
            std::this_thread::yield();
            for (unsigned i = 1; i < kWorkers; ++i) queue.post(meet);
        } else {
            queue.post([&] {
                for (unsigned i = 0; i < kWorkers; ++i) queue.post(meet);
            });
        }
        queue.waitUntilIdle();
        EXPECT_EQ(gaveUp, 0);
        EXPECT_GE(together, kWorkers);
    }
}

TEST(JobQueueThreadTest, PoolSizeFollowsTheCores) {
    const unsigned n = eng::JobQueue::defaultWorkerCount();
    EXPECT_GE(n, 2u);
    EXPECT_LE(n, 16u);
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores >= 3 && cores <= 17) {
        EXPECT_EQ(n, cores - 1) << "every core but the main thread's";
    }
    EXPECT_EQ(eng::JobQueue::getInstance()->workerCount(), n);
    EXPECT_EQ(eng::JobQueue::getInstanceIfExists(), eng::JobQueue::getInstance());
}

class JobQueueHandBackThreadTest : public testenv::DirectorFixture {};

TEST_F(JobQueueHandBackThreadTest, ResultsComeBackOnTheMainThreadInTheNextFrame) {
    eng::JobQueue* queue = eng::JobQueue::getInstance();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> results(20, 0);
    int handedBack = 0;
    bool allOnMain = true;
    for (int i = 0; i < 20; ++i) {
        auto result = std::make_shared<int>(0);
        queue->post([result, i] { *result = i * i; },
                    [&, result, i] {
                        results[size_t(i)] = *result;
                        ++handedBack;
                        allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                    });
    }
    queue->waitUntilIdle();
    EXPECT_EQ(handedBack, 0) << "hand-backs wait for a frame";
    step();
    EXPECT_EQ(handedBack, 20);
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(results[size_t(i)], i * i);
}

TEST_F(JobQueueHandBackThreadTest, NoDirectorLeftMeansTheHandBackIsDropped) {
    eng::JobQueue* queue = eng::JobQueue::getInstance();
    eng::Director::destroyInstance();
    std::atomic<bool> ran{false};
    bool handedBack = false;
    queue->post([&] { ran = true; }, [&] { handedBack = true; });
    queue->waitUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(eng::Director::getInstanceIfExists(), nullptr) << "a job never makes a director";
    director = eng::Director::getInstance();
    step();
    EXPECT_FALSE(handedBack);
}

}  // namespace
