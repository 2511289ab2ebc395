/*
 * Gives back stamina as time passes, both while the game runs and for the time it was closed.
 * useBodyPower stores the spending and hands over to readyProcessForTime, which credits whole
 * intervals since the stamp and, below the cap, starts a worker thread. The worker counts seconds
 * in calcuLateFunc and saves each point with a new stamp. Count, countdown and save file are
 * shared between the threads under the hub's dataLock, while a separate mutex lets one worker
 * count at a time. Shutdown sets a flag, wakes the sleepers and joins them.
 */
#include "economy/BodyPowerTimeCheck.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/Global.h"
#include "core/MySqilteObjec.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"

namespace {
constexpr const char* kTable = "keyAndValue";

int nowSeconds() {
    return static_cast<int>(eng::clock().nowSeconds());
}
}  // namespace

BodyPowerTimeCheck::BodyPowerTimeCheck(Global& hub) : hub_(hub) {}

BodyPowerTimeCheck::~BodyPowerTimeCheck() {
    stopWorkers();
}

void BodyPowerTimeCheck::useBodyPower(int amount) {
    {
        // The braces end this bracket before readyProcessForTime opens its own and reads back the
        // count stored here.
        Global::SaveBracket save(hub_);
        int count = hub_.bodyPowerNum;
        // Regeneration is counted from the moment the count leaves the cap.
        if (count == hub_.maxBodyPower)
            save->setIntDataValue(kTable, "LastTimeForBody", nowSeconds(), "", "");
        count -= amount;
        // Spending more than is left ends at 0: 2 - 3 = -1 is stored as 0.
        if (count <= 0) count = 0;
        hub_.bodyPowerNum = count;
        save->setIntDataValue(kTable, "bodyPowerNum", count, "", "");
    }
    readyProcessForTime();
}

void BodyPowerTimeCheck::readyProcessForTime() {
    bool startWorker = false;
    {
        Global::SaveBracket save(hub_);
        // Read as the nearest valid count: a damaged save never gives a negative stamina.
        int count = std::clamp(save->searchIntDataFromTable(kTable, "value", "key", "bodyPowerNum"), 0,
                               hub_.maxBodyPower);
        hub_.bodyPowerNum = count;
        if (count >= hub_.maxBodyPower) return;

        const int64_t last = save->searchIntDataFromTable(kTable, "value", "key", "LastTimeForBody");
        const int64_t elapsed = eng::clock().nowSeconds() - last;
        elapsed_ = static_cast<int>(elapsed);
        // With 130 s elapsed, 130 % 60 = 10 s of the current interval are over and 50 remain. At
        // exactly 120 s a full 60 remain.
        countdown_ = static_cast<int>(interval_ - elapsed % interval_);
        if (elapsed < interval_) {
            startWorker = true;
        } else {
            // For 130 s this gives 2 points: a count of 5 becomes 7 and the stamp moves on by 120
            // s, which leaves 10 s to count towards the next point.
            const int64_t gained = elapsed / interval_;
            int64_t total = count + gained;
            // Move the stamp over the credited intervals only, so they are not credited again
            // and the part of an interval already waited still counts.
            save->setIntDataValue(kTable, "LastTimeForBody", static_cast<int>(last + gained * interval_), "",
                                  "");
            if (total >= hub_.maxBodyPower)
                total = hub_.maxBodyPower;
            else
                startWorker = true;
            hub_.bodyPowerNum = static_cast<int>(total);
            save->setIntDataValue(kTable, "bodyPowerNum", static_cast<int>(total), "", "");
        }
    }
    if (startWorker) openProcessForTime();
}

void BodyPowerTimeCheck::openProcessForTime() {
    if (shuttingDown_) return;
    // Must come before the lock below, because it takes the same non-recursive mutex.
    reapFinishedWorkers();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Counted before the thread exists, so a worker that ends at once cannot bring the number
    // below zero.
    ++liveWorkers_;
    std::lock_guard<std::mutex> lock(workersMutex_);
    try {
        workers_.push_back({std::thread([this, finished] {
                                calcuLateFunc();
                                *finished = true;
                                --liveWorkers_;
                            }),
                            finished});
    } catch (const std::system_error& e) {
        // The count stays where it is; the next refresh credits the time that passed.
        --liveWorkers_;
        eng::log("stamina clock could not start: %s", e.what());
    }
}

// Sleeps first and counts after, so the countdown is the number of seconds until the next
// point: a point comes exactly one interval after its stamp.
void BodyPowerTimeCheck::calcuLateFunc() {
    std::lock_guard<std::mutex> run(mutex_);
    // Asked again after the wait for the mutex, so workers queued behind another leave without
    // counting once shutdown has begun.
    if (shuttingDown_) return;
    {
        std::lock_guard<std::mutex> data(hub_.dataLock);
        stop_ = false;
    }
    for (;;) {
        // Sleeps without dataLock, so the other thread can use the hub and the save file
        // meanwhile.
        sleepOneSecond();
        if (shuttingDown_) break;
        std::lock_guard<std::mutex> data(hub_.dataLock);
        countdown_ = countdown_ - 1;
        if (countdown_ <= 0) {
            int count = hub_.bodyPowerNum + 1;
            MySqilteObjec* db = hub_.getMySqlite();
            db->openMySqlite(MySqilteObjec::kFileName);
            // Reaching the cap does not end the worker; passing it does. With a cap of 30, the
            // step from 29 to 30 is saved as a normal point, and one interval later 31 is cut back
            // to 30 and the worker stops.
            if (count > hub_.maxBodyPower) {
                count = hub_.maxBodyPower;
                hub_.bodyPowerNum = count;
                db->setIntDataValue(kTable, "bodyPowerNum", count, "", "");
                stop_ = true;
            } else {
                countdown_ = interval_;
                hub_.bodyPowerNum = count;
                db->setIntDataValue(kTable, "LastTimeForBody", nowSeconds(), "", "");
                db->setIntDataValue(kTable, "bodyPowerNum", count, "", "");
            }
            db->closeMySqlite();
        }
        if (stop_) break;
    }
    // The lock taken inside the loop was released by the break; holding it here as well would
    // deadlock.
    std::lock_guard<std::mutex> data(hub_.dataLock);
    stop_ = false;
}

void BodyPowerTimeCheck::sleepOneSecond() {
    if (!dynamic_cast<eng::RealClock*>(&eng::clock())) {
        eng::clock().sleepSeconds(1);  // a test's clock decides when the second is over
        return;
    }
    std::unique_lock<std::mutex> lock(sleepMutex_);
    // The condition ignores stray wake-ups and ends the wait at once if the stop was asked for
    // earlier.
    wakeUp_.wait_for(lock, std::chrono::seconds(1), [this] { return shuttingDown_.load(); });
}

void BodyPowerTimeCheck::reapFinishedWorkers() {
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load()) {
            // The flag is set after calcuLateFunc has returned, so this join waits only for the
            // thread's last few steps.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void BodyPowerTimeCheck::requestStop() {
    {
        // Setting the flag under the sleep mutex keeps it from falling between a worker's check
        // and its wait, where the notification would be missed and the full second slept.
        std::lock_guard<std::mutex> lock(sleepMutex_);
        shuttingDown_ = true;
    }
    wakeUp_.notify_all();
}

// Must not be called with the hub's dataLock held: a worker takes that lock on its way out, and
// the join would wait forever. The stop is final, since openProcessForTime starts nothing
// afterwards. A second call finds an empty list.
void BodyPowerTimeCheck::stopWorkers() {
    requestStop();
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        // Taking the list out lets the joins run without workersMutex_.
        workers.swap(workers_);
    }
    for (Worker& worker : workers)
        if (worker.thread.joinable()) worker.thread.join();
}
