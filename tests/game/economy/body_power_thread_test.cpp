// The stamina timeline, run on simulated time: the worker sleeps on a fake clock that the test
// moves one second at a time, waiting after each step until the worker is asleep again (or
// gone), so the state at every simulated instant is exact.
#include <gtest/gtest.h>

#include <thread>

#include "tests/game/core/HubTestSupport.h"

namespace {

constexpr int64_t T = 1766500000;

class BodyPowerThread : public hubtest::HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        clock = &useFakeClock(T);
        startHub();
    }
    void startHub() {
        hub = Global::getInstance();
        timer = hub->getBodyPowerTime();
    }

    // Until the worker has done its work for the current second.
    void settle() {
        while (!(timer->getLiveWorkerCount() == 0 || clock->blockedSleepers() > 0)) std::this_thread::yield();
    }
    void advanceTo(int64_t t) {
        settle();
        while (clock->nowSeconds() < t) {
            clock->tick();
            settle();
        }
    }

    std::string stored(const char* key) {
        std::lock_guard<std::mutex> lock(hub->dataLock);
        return hubtest::counterValue(savePath, key);
    }
    // The game was closed with this count and stamp.
    void writeSave(int count, int64_t last) {
        hubtest::exec(savePath, "update keyAndValue set value = '" + std::to_string(count) +
                                    "' where key = 'bodyPowerNum';"
                                    "update keyAndValue set value = '" +
                                    std::to_string(last) + "' where key = 'LastTimeForBody';");
    }
    void reopenAt(int64_t t, int count, int64_t last) {
        Global::destroyInstanceForTests();
        writeSave(count, last);
        clock->set(t);
        restartHub();
        startHub();
    }

    hubtest::FakeClock* clock = nullptr;
    Global* hub = nullptr;
    BodyPowerTimeCheck* timer = nullptr;
};

TEST_F(BodyPowerThread, SpendAtTheCapRegainsOnePointAMinuteAndStopsOneIntervalPastIt) {
    ASSERT_EQ(hub->bodyPowerNum, 30);
    timer->useBodyPower(3);
    EXPECT_EQ(hub->bodyPowerNum, 27);
    EXPECT_EQ(stored("bodyPowerNum"), "27");
    EXPECT_EQ(stored("LastTimeForBody"), std::to_string(T));
    EXPECT_EQ(timer->getCountdown(), 60);
    EXPECT_EQ(timer->getLiveWorkerCount(), 1);

    struct Point {
        int64_t at;
        int count;
    };
    const Point timeline[] = {
        {T + 1, 27},   {T + 59, 27},  {T + 60, 28},  {T + 119, 28}, {T + 120, 29},
        {T + 179, 29}, {T + 180, 30}, {T + 239, 30}, {T + 240, 30},
    };
    for (const Point& p : timeline) {
        advanceTo(p.at);
        SCOPED_TRACE(p.at - T);
        EXPECT_EQ(hub->bodyPowerNum, p.count);
        EXPECT_EQ(stored("bodyPowerNum"), std::to_string(p.count));
    }
    EXPECT_EQ(timer->getLiveWorkerCount(), 0);
    // Each point moved the stamp to its own second; the stop at the cap does not.
    EXPECT_EQ(stored("LastTimeForBody"), std::to_string(T + 180));

    advanceTo(T + 400);
    EXPECT_EQ(hub->bodyPowerNum, 30);
}

TEST_F(BodyPowerThread, SpendingWhileCountingKeepsTheStampAndOneCountdown) {
    timer->useBodyPower(3);
    advanceTo(T + 30);
    timer->useBodyPower(3);  // below the cap: no new stamp, the countdown goes on from T
    EXPECT_EQ(hub->bodyPowerNum, 24);
    EXPECT_EQ(stored("LastTimeForBody"), std::to_string(T));
    EXPECT_EQ(timer->getCountdown(), 30);
    advanceTo(T + 59);
    EXPECT_EQ(hub->bodyPowerNum, 24);
    advanceTo(T + 60);
    EXPECT_EQ(hub->bodyPowerNum, 25);  // one point, not one per worker
    advanceTo(T + 120);
    EXPECT_EQ(hub->bodyPowerNum, 26);
}

TEST_F(BodyPowerThread, TimeClosedIsCreditedOnceAndTheRestOfTheIntervalStillCounts) {
    reopenAt(T + 125, 20, T);
    EXPECT_EQ(hub->bodyPowerNum, 20);  // nothing runs before the first top bar
    EXPECT_EQ(timer->getLiveWorkerCount(), 0);
    timer->readyProcessForTime();
    EXPECT_EQ(hub->bodyPowerNum, 22);
    EXPECT_EQ(stored("bodyPowerNum"), "22");
    EXPECT_EQ(stored("LastTimeForBody"), std::to_string(T + 120));
    EXPECT_EQ(timer->getElapsed(), 125);
    EXPECT_EQ(timer->getCountdown(), 55);
    EXPECT_EQ(timer->getLiveWorkerCount(), 1);

    advanceTo(T + 179);
    EXPECT_EQ(hub->bodyPowerNum, 22);
    advanceTo(T + 180);  // 55 s after reopening
    EXPECT_EQ(hub->bodyPowerNum, 23);
    EXPECT_EQ(stored("LastTimeForBody"), std::to_string(T + 180));
}

TEST_F(BodyPowerThread, StartingALevelSoonAfterReopeningCreditsNothingTwice) {
    reopenAt(T + 125, 20, T);
    timer->readyProcessForTime();
    advanceTo(T + 130);
    timer->useBodyPower(3);  // reloads, sees the stamp T + 120: no interval to credit
    EXPECT_EQ(hub->bodyPowerNum, 19);
    EXPECT_EQ(stored("LastTimeForBody"), std::to_string(T + 120));
    EXPECT_EQ(timer->getCountdown(), 50);
    EXPECT_EQ(timer->getLiveWorkerCount(), 2);  // the second waits behind the first
    advanceTo(T + 179);
    EXPECT_EQ(hub->bodyPowerNum, 19);
    advanceTo(T + 180);
    EXPECT_EQ(hub->bodyPowerNum, 20);
    advanceTo(T + 240);
    EXPECT_EQ(hub->bodyPowerNum, 21);
}

TEST_F(BodyPowerThread, LongAbsenceFillsUpToTheCapWithoutAWorker) {
    reopenAt(T + 600, 25, T);
    timer->readyProcessForTime();
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(stored("bodyPowerNum"), "30");
    EXPECT_EQ(stored("LastTimeForBody"), std::to_string(T + 600));
    EXPECT_EQ(timer->getLiveWorkerCount(), 0);
}

TEST_F(BodyPowerThread, AtTheCapTheRefreshOnlyReloads) {
    timer->readyProcessForTime();
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(timer->getLiveWorkerCount(), 0);
    EXPECT_EQ(stored("LastTimeForBody"), "0");
}

TEST_F(BodyPowerThread, SpendingMoreThanTheCountLeavesZero) {
    reopenAt(T, 2, T - 10);
    timer->useBodyPower(3);
    EXPECT_EQ(hub->bodyPowerNum, 0);
    EXPECT_EQ(stored("bodyPowerNum"), "0");
    EXPECT_EQ(stored("LastTimeForBody"), std::to_string(T - 10));  // not at the cap: no stamp
    advanceTo(T + 50);
    EXPECT_EQ(hub->bodyPowerNum, 1);
}

TEST_F(BodyPowerThread, WorkerCarriesOnFromACountRaisedElsewhere) {
    timer->useBodyPower(3);
    advanceTo(T + 60);
    ASSERT_EQ(hub->bodyPowerNum, 28);
    {
        // The stamina panel fills up to the cap and stores it.
        Global::SaveBracket save(*hub);
        hub->bodyPowerNum = 30;
        save->setIntDataValue("keyAndValue", "bodyPowerNum", 30, "", "");
    }
    advanceTo(T + 119);
    EXPECT_EQ(timer->getLiveWorkerCount(), 1);
    advanceTo(T + 120);
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(timer->getLiveWorkerCount(), 0);
}

TEST_F(BodyPowerThread, HubGoesAwayWhileTheWorkerSleeps) {
    timer->useBodyPower(3);
    advanceTo(T + 10);
    clock->release();
    Global::destroyInstanceForTests();  // joins the worker
    EXPECT_FALSE(Global::hasInstance());
}

}  // namespace
