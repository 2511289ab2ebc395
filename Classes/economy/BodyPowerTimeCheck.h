// Stamina regeneration: one point every 60 seconds up to the hub's cap, counted from the
// "LastTimeForBody" stamp in the save database, so time spent with the game closed counts too.
//
// The clock runs on a worker thread of its own that wakes once a second (through eng::clock(),
// so tests drive it with a fake clock). Only one worker counts at a time: each holds the
// component mutex for its whole run, and a start request while one runs queues another
// behind it. Every change of the stamina count and every save-database bracket, on either
// thread, is made under the hub's dataLock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Global;

class BodyPowerTimeCheck {
public:
    static constexpr int kInterval = 60;

    explicit BodyPowerTimeCheck(Global& hub);
    // Stops and joins every worker.
    ~BodyPowerTimeCheck();
    BodyPowerTimeCheck(const BodyPowerTimeCheck&) = delete;
    BodyPowerTimeCheck& operator=(const BodyPowerTimeCheck&) = delete;

    // Spends stamina (never below 0); level starts spend 3 after checking the count.
    void useBodyPower(int amount);
    // Reloads the count from the save database, credits the time passed since the stamp and
    // starts a worker while the count is below the cap.
    void readyProcessForTime();
    // Starts a worker running calcuLateFunc.
    void openProcessForTime();

    // Seconds until the next point, as last counted.
    int getCountdown() const { return countdown_.load(); }
    int getElapsed() const { return elapsed_.load(); }
    int getInterval() const { return interval_; }
    // Workers started and not yet finished (one counting, the others queued behind it).
    int getLiveWorkerCount() const { return liveWorkers_.load(); }

    // Asks every worker to end after its current second and joins them. Used at shutdown.
    void stopWorkers();
    // The asking alone: a worker whose sleep ends from now on counts no second more. For a
    // clock of the caller's own, which must first be told to end its sleeps before the workers
    // can be joined (a second that ended only so that the worker could stop is no second).
    void requestStop();

private:
    void calcuLateFunc();
    void reapFinishedWorkers();
    // One second of the clock; on the real clock it ends early when the workers are stopped,
    // so that closing the game does not wait for the second to run out.
    void sleepOneSecond();

    Global& hub_;
    const int interval_ = kInterval;
    std::atomic<int> elapsed_{0};
    std::atomic<int> countdown_{0};
    bool stop_ = true;  // guarded by the hub's dataLock
    std::mutex mutex_;  // held by a worker for its whole run

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex workersMutex_;
    std::vector<Worker> workers_;
    std::atomic<int> liveWorkers_{0};
    std::atomic<bool> shuttingDown_{false};
    std::mutex sleepMutex_;
    std::condition_variable wakeUp_;
};
