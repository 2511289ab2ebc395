/*
 * Runs queued tasks one after another in a single job on the engine's job queue, and makes
 * destruction wait until the queue is empty.
 */
#include "core/MyAsync.h"

#include "engine/core/JobQueue.h"

std::unique_ptr<MyAsync> MyAsync::create() {
    return std::unique_ptr<MyAsync>(new MyAsync());
}

MyAsync::MyAsync() : state_(std::make_shared<State>()) {}

MyAsync::~MyAsync() {
    // The tasks may use what the owner is about to destroy.
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->done.wait(lock, [this] { return state_->tasks.empty(); });
}

void MyAsync::openOnceProcess(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->finished = false;
        state_->tasks.push_back(std::move(task));
        if (state_->jobPosted) return;  // the running job takes it next
        state_->jobPosted = true;
    }
    // The job shares the state, so its last steps stay valid even if this object has gone.
    std::shared_ptr<State> state = state_;
    eng::JobQueue::getInstance()->post([state] { processFunc(state); });
}

void MyAsync::processFunc(const std::shared_ptr<State>& state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->tasks.empty()) {
        // The task stays in front while it runs unlocked: the destructor still counts it, and it
        // may queue another itself.
        std::function<void()> task = state->tasks.front();
        lock.unlock();
        if (task) task();
        state->finished = true;
        lock.lock();
        state->tasks.pop_front();
    }
    state->jobPosted = false;
    state->done.notify_all();
}
