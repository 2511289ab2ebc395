// The whole game loop, driven by a replay that starts at the chapter wheel on a fresh save:
// level 1's button, the confirmation panel, level 1 won with three stars, the win screen's next
// button. What a player keeps afterwards is read back from the save file itself.
#include <string>

#include "core/MySqilteObjec.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "game/GameScene.h"
#include "menu/SelectPassRotate.h"
#include "tests/game/core/HubTestSupport.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

using GameLoop = leveltest::LevelFixture;

TEST_F(GameLoop, FromTheWheelThroughLevelOneToTheNextLevel) {
    auto replay = Replay::load(std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/wheel_level1_next.replay");
    ASSERT_TRUE(replay);
    ASSERT_TRUE(replay->startsAtWheel());
    eng::Scene* wheel = SelectPassRotate::scene();
    ASSERT_NE(wheel, nullptr);
    eng::Director::getInstance()->runWithScene(wheel);
    play(*replay);

    // Level 2 runs, started by the win screen's next button.
    Global* hub = Global::getInstance();
    ASSERT_NE(hub->gameScene, nullptr) << "no level is running";
    EXPECT_EQ(hub->gameScene->getLevelNumber(), 2);
    EXPECT_EQ(Replay::levelLine(), "level 2");
    EXPECT_EQ(Replay::resultLine(), "result playing");
    ASSERT_TRUE(replay->expectation());
    EXPECT_EQ(Replay::checkExpectation(*replay->expectation()), "");

    // The save file: level 1 has its three stars, level 2 is open, 300 coins for the record, and
    // the stamina went 30 - 3 (level 1) + 3 (the record, held at 30) - 3 (level 2) = 27.
    const std::string save = eng::FileUtils::getInstance()->getWritablePath() + MySqilteObjec::kFileName;
    auto level = [&](int index, const char* column) {
        return hubtest::queryOne(save, std::string("select ") + column + " from passData where passNum = '" +
                                           std::to_string(index) + "'");
    };
    EXPECT_EQ(level(0, "starNum"), "3");
    EXPECT_EQ(level(1, "status"), "unlock");
    EXPECT_EQ(level(1, "starNum"), "0");
    EXPECT_EQ(level(2, "status"), "lock");
    EXPECT_EQ(hubtest::counterValue(save, "coin"), "300");
    EXPECT_EQ(hubtest::counterValue(save, "bodyPowerNum"), "27");
    EXPECT_EQ(hubtest::counterValue(save, "myStarNum"), "3");
    EXPECT_EQ(hubtest::counterValue(save, "unlockChapter"), "1");
    // The hub holds the same.
    EXPECT_EQ(hub->coin, 300);
    EXPECT_EQ(hub->bodyPowerNum, 27);
    EXPECT_EQ(hub->myStarNum, 3);
    EXPECT_EQ(hub->getRestartChance(), hub->limitRestartCount);
}

// Leaving a won level for the wheel: the result still names it.
TEST_F(GameLoop, BackOnTheWheelTheResultIsTheLastLevelPlayed) {
    auto replay = Replay::load(std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level1.replay");
    ASSERT_TRUE(replay);
    Global::getInstance()->initRestartChance();
    ASSERT_NE(startLevel(1), nullptr);
    play(*replay);
    EXPECT_EQ(Replay::resultLine(), "result won stars 3");
    eng::Director::getInstance()->replaceScene(SelectPassRotate::scene());
    step(2);
    EXPECT_EQ(Global::getInstance()->gameScene, nullptr);
    EXPECT_EQ(Replay::levelLine(), "level 1");
    EXPECT_EQ(Replay::resultLine(), "result won stars 3");
}

}  // namespace
