#include "core/MyAsync.h"

std::unique_ptr<MyAsync> MyAsync::create() { return std::unique_ptr<MyAsync>(new MyAsync()); }

MyAsync::~MyAsync() {
    // The threads use this object, so it cannot go before they end.
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

void MyAsync::openOnceProcess(std::function<void()> task) {
    finished_ = false;
    threads_.emplace_back([this, task = std::move(task)]() mutable { processFunc(std::move(task)); });
}

void MyAsync::processFunc(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    if (task_) task_();
    task_ = nullptr;
    finished_ = true;
}
