// Holds every worker of the job queue until released, so requests made meanwhile stay queued:
// tests of what happens to work that has not started yet, without timing.
#pragma once

#include <condition_variable>
#include <mutex>

#include "engine/core/JobQueue.h"

namespace testenv {

class BusyWorkers {
public:
    BusyWorkers() {
        eng::JobQueue* queue = eng::JobQueue::getInstance();
        for (unsigned i = 0; i < queue->workerCount(); ++i)
            queue->post([this] {
                std::unique_lock<std::mutex> lock(mutex_);
                released_.wait(lock, [this] { return free_; });
            });
    }
    ~BusyWorkers() {
        release();
        // The held jobs refer to this object: it outlives them.
        eng::JobQueue::getInstance()->waitUntilIdle();
    }
    BusyWorkers(const BusyWorkers&) = delete;
    BusyWorkers& operator=(const BusyWorkers&) = delete;

    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_ = true;
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool free_ = false;
};

}  // namespace testenv
