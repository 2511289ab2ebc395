#include "engine/core/JobQueue.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace eng {

namespace {
std::mutex g_instanceMutex;
std::atomic<JobQueue*> g_queue{nullptr};
}  // namespace

JobQueue* JobQueue::getInstance() {
    JobQueue* queue = g_queue.load(std::memory_order_acquire);
    if (queue) return queue;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    queue = g_queue.load(std::memory_order_acquire);
    if (!queue) {
        queue = new JobQueue(defaultWorkerCount());
        g_queue.store(queue, std::memory_order_release);
    }
    return queue;
}

JobQueue* JobQueue::getInstanceIfExists() {
    return g_queue.load(std::memory_order_acquire);
}

void JobQueue::destroyInstance() {
    JobQueue* queue = g_queue.load(std::memory_order_acquire);
    if (!queue) return;
    // Jobs still running may post follow-ups to the process-wide queue: it takes them and
    // runs them before its workers end. Only then does it go.
    queue->shutDown();
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_queue.store(nullptr, std::memory_order_release);
    delete queue;
}

unsigned JobQueue::defaultWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 2u, 16u);
}

JobQueue::JobQueue(unsigned workers) : maxWorkers_(std::max(1u, workers)) {}

bool JobQueue::startWorker() {
    try {
        workers_.emplace_back([this] { workerLoop(); });
        return true;
    } catch (const std::system_error& e) {
        // Fewer workers than asked for still run every job; with none, post() runs them.
        log("JobQueue: %zu of %u workers started (%s)", workers_.size(), maxWorkers_, e.what());
        maxWorkers_ = unsigned(workers_.size());
        return false;
    }
}

JobQueue::~JobQueue() {
    shutDown();
}

void JobQueue::shutDown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        joined_ = true;
    }
    // Posted after the workers ended (or without any worker): run where they were posted.
    std::deque<std::function<void()>> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left.swap(jobs_);
    }
    for (auto& job : left)
        if (job) job();
}

void JobQueue::post(std::function<void()> job) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!joined_) {
            // A worker is woken only while some worker has nothing to do: waking one per job
            // of a burst (352 decodes at once) makes the posting thread trade places with each
            // worker it wakes, and a worker that finishes takes the next job without waiting.
            wake = jobs_.size() + running_ < workers_.size();
            jobs_.push_back(std::move(job));
            job = nullptr;
            // No new worker once the queue winds down: the running ones drain it.
            if (!stopping_ && waiting_ < jobs_.size() && workers_.size() < maxWorkers_) startWorker();
            if (workers_.empty()) {
                // No thread runs jobs: this one does.
                job = std::move(jobs_.back());
                jobs_.pop_back();
            }
        }
    }
    if (job) {
        job();
        return;
    }
    if (wake) wake_.notify_one();
}

void JobQueue::post(std::function<void()> job, std::function<void()> onMainThread) {
    post([job = std::move(job), onMainThread = std::move(onMainThread)]() mutable {
        if (job) job();
        if (!onMainThread) return;
        if (Director* director = Director::getInstanceIfExists())
            director->runOnMainThread(std::move(onMainThread));
    });
}

void JobQueue::workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Stopping lets the queue run dry first: every posted job runs exactly once.
        ++waiting_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --waiting_;
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        if (job) job();
        job = nullptr;  // what it captured goes before the queue counts it done
        lock.lock();
        --running_;
        if (jobs_.empty() && running_ == 0) idle_.notify_all();
    }
}

void JobQueue::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

unsigned JobQueue::workerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxWorkers_;
}

unsigned JobQueue::startedWorkerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unsigned(workers_.size());
}

size_t JobQueue::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size() + running_;
}

}  // namespace eng
