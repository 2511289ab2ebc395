// The engine's one pool of worker threads for background work: image decodes, sound
// preloads, the game's background tasks. A job never touches a node; what it produces goes
// back to the main thread with the job's main-thread part, through Director::runOnMainThread.
//
// The pool's size is fixed when it is made (one worker per core but one for the main thread,
// 2 to 16); its workers start as work comes (one more whenever a job is posted while every
// started worker is busy), so a run that posts little starts few threads, and one that posts
// nothing starts none. They are joined at shutdown: destroyInstance() lets the queued jobs
// run, then joins the workers. Jobs run in the order they were posted, several at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class JobQueue {
public:
    // The process-wide pool, made on first use (from any thread).
    static JobQueue* getInstance();
    // Null before first use and after destroyInstance().
    static JobQueue* getInstanceIfExists();
    // Runs what is queued, joins the workers. Main thread, before the director goes.
    static void destroyInstance();
    // Workers for this machine: the cores less one, at least 2, at most 16 (the loading screen
    // decodes its 352 images on all of them).
    static unsigned defaultWorkerCount();

    explicit JobQueue(unsigned workers);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Runs the job on a worker. Any thread.
    void post(std::function<void()> job);
    // Runs the job on a worker, then `onMainThread` in a later frame on the main thread (it is
    // dropped when there is no director any more). Any thread.
    void post(std::function<void()> job, std::function<void()> onMainThread);

    // Blocks until no job is queued or running. Not from a job.
    void waitUntilIdle();
    // Jobs queued or running now.
    size_t pendingCount() const;
    // The pool's size: the most workers it starts.
    unsigned workerCount() const;
    // Workers started so far.
    unsigned startedWorkerCount() const;

private:
    void workerLoop();
    // With the mutex held. False when no thread could be started.
    bool startWorker();
    // Lets the queue run dry and joins the workers; later posts run on the posting thread.
    void shutDown();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    size_t running_ = 0;
    size_t waiting_ = 0;  // started workers waiting for a job
    unsigned maxWorkers_ = 1;
    bool stopping_ = false;
    bool joined_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace eng
