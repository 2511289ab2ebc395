// A small background task runner on the engine's job queue: runs one task at a time (tasks
// started while one runs wait for it). Nothing in the game starts a task on it yet.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class MyAsync {
public:
    static std::unique_ptr<MyAsync> create();
    // Waits for the tasks that are still queued or running.
    ~MyAsync();
    MyAsync(const MyAsync&) = delete;
    MyAsync& operator=(const MyAsync&) = delete;

    void openOnceProcess(std::function<void()> task);
    bool isFinished() const { return state_->finished.load(); }

private:
    // Shared with the job that runs the tasks. One job at a time runs them in turn, so
    // waiting tasks hold no worker of the queue.
    struct State {
        std::atomic<bool> finished{true};
        std::mutex mutex;
        std::condition_variable done;
        std::deque<std::function<void()>> tasks;  // waiting and running, guarded by mutex
        bool jobPosted = false;
    };
    MyAsync();
    static void processFunc(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};
