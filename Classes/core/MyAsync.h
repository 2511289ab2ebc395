// A small background task runner: runs one task at a time on a thread of its own.
// Nothing in the game starts a task on it yet.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class MyAsync {
public:
    static std::unique_ptr<MyAsync> create();
    // Waits for the tasks that still run.
    ~MyAsync();
    MyAsync(const MyAsync&) = delete;
    MyAsync& operator=(const MyAsync&) = delete;

    // Starts the task on a new thread; tasks started while one runs wait for it.
    void openOnceProcess(std::function<void()> task);
    bool isFinished() const { return finished_.load(); }

private:
    MyAsync() = default;
    void processFunc(std::function<void()> task);

    std::atomic<bool> finished_{true};
    std::mutex mutex_;
    std::function<void()> task_;  // the task running now; guarded by mutex_
    std::vector<std::thread> threads_;
};
