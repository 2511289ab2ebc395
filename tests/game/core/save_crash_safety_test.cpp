// A bracket of the save database is one transaction: a process that ends in the middle of one
// (killed, crashed, the power gone) leaves the file as the last closed bracket left it, never
// half a change. The test process forks, ends the child right after a chosen write of an
// operation, and checks what the next start finds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "tests/game/core/HubTestSupport.h"

using hubtest::counterValue;
using hubtest::queryOne;

namespace {

constexpr int64_t T = 1766500000;

class SaveCrashSafetyDeathTest : public hubtest::HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        GTEST_FLAG_SET(death_test_style, "fast");
        clock = &useFakeClock(T);
        Global::getInstance();
        Global::destroyInstanceForTests();
    }
    void writeStamina(int count, int64_t last) {
        hubtest::exec(savePath, "update keyAndValue set value = '" + std::to_string(count) +
                                    "' where key = 'bodyPowerNum'; update keyAndValue set value = '" +
                                    std::to_string(last) + "' where key = 'LastTimeForBody';");
    }
    std::pair<std::string, std::string> storedStamina() {
        return {counterValue(savePath, "bodyPowerNum"), counterValue(savePath, "LastTimeForBody")};
    }
    // Runs `operation` in a child that ends right after its write number `killAfter`; 0 lets
    // it finish.
    void runAndKillAfterWrite(int killAfter, const std::function<void(Global&)>& operation) {
        EXPECT_EXIT(
            {
                int writes = 0;
                MySqilteObjec::setAfterWriteHookForTests([&writes, killAfter] {
                    if (++writes == killAfter) _exit(9);
                });
                operation(*Global::getInstance());
                _exit(0);
            },
            ::testing::ExitedWithCode(killAfter > 0 ? 9 : 0), "");
    }
    hubtest::FakeClock* clock = nullptr;
};

// The refresh credits the time the game was closed with two writes (the stamp, then the
// count); a kill between them used to keep the moved stamp and lose the credited points.
TEST_F(SaveCrashSafetyDeathTest, StaminaWritesArePartOfOneTransaction) {
    struct Case {
        const char* what;
        int count;
        int64_t last;
        std::function<void(Global&)> operation;
        int writes;
        std::pair<std::string, std::string> after;  // stored count and stamp when not killed
    };
    const Case cases[] = {
        {"refresh after 125 s away",
         20,
         T - 125,
         [](Global& hub) { hub.getBodyPowerTime()->readyProcessForTime(); },
         2,
         {"22", std::to_string(T - 5)}},
        {"spending at the cap",
         30,
         0,
         [](Global& hub) { hub.getBodyPowerTime()->useBodyPower(3); },
         2,
         {"27", std::to_string(T)}},
        {"a point counted by the clock",
         20,
         T,
         [this](Global& hub) {
             hub.getBodyPowerTime()->readyProcessForTime();  // starts the clock: 60 s to go
             for (int s = 0; s < 60; ++s) {
                 while (clock->blockedSleepers() == 0) std::this_thread::yield();
                 clock->tick();
             }
             // Asleep again: the point is written (the child then ends, the clock with it).
             while (clock->blockedSleepers() == 0) std::this_thread::yield();
         },
         2,
         {"21", std::to_string(T + 60)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int killAfter = 1; killAfter <= c.writes; ++killAfter) {
            SCOPED_TRACE(killAfter);
            writeStamina(c.count, c.last);
            clock->set(T);
            runAndKillAfterWrite(killAfter, c.operation);
            EXPECT_EQ(storedStamina(), std::make_pair(std::to_string(c.count), std::to_string(c.last)));
            EXPECT_EQ(queryOne(savePath, "pragma integrity_check"), "ok");
        }
        // Not killed: both values land together.
        writeStamina(c.count, c.last);
        clock->set(T);
        runAndKillAfterWrite(0, c.operation);
        EXPECT_EQ(storedStamina(), c.after);
    }
}

TEST_F(SaveCrashSafetyDeathTest, ABracketLandsWholeOrNotAtAll) {
    auto bracket = [](Global& hub) {
        Global::SaveBracket save(hub);
        save->setIntDataValue("keyAndValue", "coin", 500, "", "");
        save->setStringDataValue("playerVirtue", "status", "unlock", "status", "equip");
        save->setStringDataValue("playerVirtue", "status", "equip", "id", "4");
        save->setIntDataValue("passData", "starNum", 3, "passNum", "0");
    };
    auto snapshot = [this] {
        return queryOne(savePath, "select group_concat(value) from keyAndValue") + "|" +
               queryOne(savePath, "select group_concat(status) from playerVirtue") + "|" +
               queryOne(savePath, "select group_concat(starNum) from passData");
    };
    const std::string before = snapshot();
    for (int killAfter = 1; killAfter <= 4; ++killAfter) {
        SCOPED_TRACE(killAfter);
        runAndKillAfterWrite(killAfter, bracket);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(queryOne(savePath, "select count(*) from playerVirtue where status = 'equip'"), "1");
    }
    runAndKillAfterWrite(0, bracket);
    EXPECT_EQ(counterValue(savePath, "coin"), "500");
    EXPECT_EQ(queryOne(savePath, "select id from playerVirtue where status = 'equip'"), "4");
}

}  // namespace
