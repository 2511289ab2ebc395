// The win, fail and pause screens: what a win scores, pays and stores, and where every button
// leads with enough, too little or unlimited stamina.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/Global.h"
#include "economy/BodyPowerLayer.h"
#include "economy/TopUI.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "game/LevelPictures.h"
#include "hud/GameFailed.h"
#include "hud/GameOverLayer.h"
#include "menu/SelectPassRotate.h"
#include "tests/game/hud/HudTestSupport.h"

namespace {

// A player's progress lives in two places, the hub's fields and the save file, so the helpers that
// prepare a win write the same values to both. Levels count from 1 in the hub, but their rows and
// cache entries count from 0: level 2 is index 1.
class ResultScreens : public hudtest::HudFixture {
protected:
    // The hub and the save file as a player who has won `oldStars` in level `pass` before, then
    // wins it again with `newStars`.
    void setUpWin(int pass, int oldStars, int newStars) {
        Global* hub = Global::getInstance();
        hub->setPassIndex(pass);
        hub->passStarNum = newStars;
        // Earlier levels get three stars and the won level gets oldStars. With pass 2 and oldStars
        // 1, index 0 holds 3 and index 1 holds 1, so the star total that fits is 4.
        for (int i = 0; i < pass; ++i) {
            hub->passDataCache[size_t(i)] = {"unlock", i == pass - 1 ? std::to_string(oldStars) : "3"};
            hubtest::exec(savePath, "update passData set status = 'unlock', starNum = '" +
                                        hub->passDataCache[size_t(i)][1] + "' where passNum = '" +
                                        std::to_string(i) + "'");
        }
        // What the hub reads at start from a save with these levels open.
        hub->maxPassNum = std::max(hub->maxPassNum, pass);
    }
    // Levels 1 to `count` open (won with 3 stars where not set up otherwise), as the hub reads them.
    void openLevels(int count) {
        Global* hub = Global::getInstance();
        for (int i = 0; i < count; ++i) {
            // An entry that is already open keeps its stars, so the oldStars chosen by setUpWin
            // survive when it runs first.
            if (hub->passDataCache[size_t(i)][0] == "unlock") continue;
            hub->passDataCache[size_t(i)] = {"unlock", "3"};
            hubtest::exec(savePath, "update passData set status = 'unlock', starNum = '3' where passNum = '" +
                                        std::to_string(i) + "'");
        }
        // This is a plain assignment, unlike the one in setUpWin, so count must not be lower than
        // the level set up there. Otherwise the hub would report fewer open levels than the rows
        // hold.
        hub->maxPassNum = count;
    }
    void setCoinsAndStars(int coins, int stars) {
        Global* hub = Global::getInstance();
        hub->coin = coins;
        hub->myStarNum = stars;
        setCounter("coin", coins);
        setCounter("myStarNum", stars);
    }
    // The hub, the counters and the stamina have to be ready before this call: the tests read the
    // paid rewards as soon as it returns, without pressing anything. It returns null if the screen
    // cannot be created, so callers assert on it first.
    GameOverLayer* openWinScreen() {
        eng::Scene* scene = runEmptyScene();
        GameOverLayer* win = GameOverLayer::create();
        if (win) scene->addChild(win);
        step(40);  // the stars and buttons are in place
        return win;
    }
};

struct RewardCase {
    const char* name;
    int pass, oldStars, newStars;
    // totalStars has to agree with the rows written by setUpWin: three for each earlier level plus
    // oldStars. For pass 76 with no old stars that is 75 * 3 = 225.
    int coins, stamina, totalStars;  // before
    // These are the rewards before the stamina cap applies: from 29 stamina a three-star win still
    // shows 3, though only 1 fits below 30.
    int coinsPaid, staminaPaid;      // what the screen shows
    int coinsAfter, staminaAfter, totalStarsAfter;
};

// Coins pay only the step up from the old record, while stamina depends on the new star count
// alone. Going from one star to three pays 300 - 50 = 250 coins and 3 stamina, so 100 coins become
// 350, 20 stamina becomes 23 and 4 total stars become 6. A result that does not beat the old one
// pays nothing.
const RewardCase kRewardCases[] = {
    {"firstWinWithThreeStars", 1, 0, 3, 0, 20, 0, 300, 3, 300, 23, 3},
    {"firstWinWithTwoStars", 1, 0, 2, 10, 20, 0, 150, 1, 160, 21, 2},
    {"firstWinWithOneStarGivesNoStamina", 1, 0, 1, 10, 20, 0, 50, 0, 60, 20, 1},
    {"oneStarBeforeThenTwo", 2, 1, 2, 100, 20, 4, 100, 1, 200, 21, 5},
    {"oneStarBeforeThenThree", 2, 1, 3, 100, 20, 4, 250, 3, 350, 23, 6},
    {"twoStarsBeforeThenThree", 2, 2, 3, 100, 20, 5, 150, 3, 250, 23, 6},
    {"oneStarAgainGivesNothing", 2, 1, 1, 100, 20, 4, 0, 0, 100, 20, 4},
    {"fewerThanBeforeGivesNothing", 2, 3, 2, 100, 20, 6, 0, 0, 100, 20, 6},
    {"noStarGivesNothing", 1, 0, 0, 100, 20, 0, 0, 0, 100, 20, 0},
    {"staminaIsHeldAtTheCap", 1, 0, 3, 0, 29, 0, 300, 3, 300, 30, 3},
    {"staminaAtTheCapStaysThere", 1, 0, 3, 0, 30, 0, 300, 3, 300, 30, 3},
    {"theLastLevelUnlocksNothing", 76, 0, 3, 0, 20, 225, 300, 3, 300, 23, 228},
};

class WinReward : public ResultScreens, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(WinReward, ScoresPaysAndStoresOnce) {
    const RewardCase& c = GetParam();
    Global* hub = Global::getInstance();
    setUpWin(c.pass, c.oldStars, c.newStars);
    setCoinsAndStars(c.coins, c.totalStars);
    setStamina(c.stamina);
    GameOverLayer* win = openWinScreen();
    ASSERT_NE(win, nullptr);

    EXPECT_EQ(win->getCoinsPaid(), c.coinsPaid);
    EXPECT_EQ(win->getStaminaPaid(), c.staminaPaid);
    EXPECT_EQ(hub->coin, c.coinsAfter);
    EXPECT_EQ(hub->bodyPowerNum, c.staminaAfter);
    EXPECT_EQ(hub->myStarNum, c.totalStarsAfter);
    EXPECT_EQ(counter("coin"), std::to_string(c.coinsAfter));
    EXPECT_EQ(counter("bodyPowerNum"), std::to_string(c.staminaAfter));
    EXPECT_EQ(counter("myStarNum"), std::to_string(c.totalStarsAfter));
    // The stored result is a record, not the last attempt: three stars followed by two leaves 3 in
    // the row and in the cache.
    const int best = std::max(c.oldStars, c.newStars);
    EXPECT_EQ(levelColumn(c.pass - 1, "starNum"), std::to_string(best));
    EXPECT_EQ(hub->passDataCache[size_t(c.pass - 1)][1], std::to_string(best));
    // The next level opens whatever the stars; after the last one there is none.
    if (c.pass < Global::kLevelCount) {
        EXPECT_EQ(levelColumn(c.pass, "status"), "unlock");
        EXPECT_EQ(hub->passDataCache[size_t(c.pass)][0], "unlock");
    }
    // Counting the open rows catches a win that opens more than one level. After level 1 two rows
    // are open; after level 76 the sum of 77 is held to 76.
    EXPECT_EQ(hubtest::queryOne(savePath, "select count(*) from passData where status = 'unlock'"),
              std::to_string(std::min(c.pass + 1, Global::kLevelCount)));
    EXPECT_EQ(hub->maxPassNum, std::min(c.pass + 1, Global::kLevelCount));
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::Interstitial), 1u);
    EXPECT_EQ(audio->music, "sound/music/gameWin.ogg");
    EXPECT_FALSE(audio->musicLoops);
    // The stars come one by one, half a second apart (40 frames in: the first one).
    EXPECT_EQ(audio->count("sound/effect/eatStar.ogg"), size_t(std::min(c.newStars, 1)));
    // After 100 frames in all, each star won has made its sound, even when the win was no record
    // and paid nothing.
    step(60);
    EXPECT_EQ(audio->count("sound/effect/eatStar.ogg"), size_t(c.newStars));

    // Leaving by a button stores nothing more.
    win->dealButtonTouchEnd(0);
    step();
    EXPECT_EQ(counter("coin"), std::to_string(c.coinsAfter));
    EXPECT_EQ(hub->coin, c.coinsAfter);
}

// GoogleTest takes the test names from this function, so each name in the table must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WinReward, ::testing::ValuesIn(kRewardCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The save file refuses the coins of a record (a trigger stands in for a full disk): the win's
// writes land together or not at all, and the hub shows what the file holds.
TEST_F(ResultScreens, AWinThatCannotBeStoredChangesNothing) {
    Global* hub = Global::getInstance();
    setUpWin(1, 0, 3);
    setCoinsAndStars(40, 0);
    setStamina(20);
    // Only updates of the coin row are refused; the trigger itself would let the star, stamina and
    // level writes through. The checks below therefore hold only if those writes are undone with
    // the coins or never made. The trigger comes last because the setup writes the coins too.
    hubtest::exec(savePath,
                  "create trigger fullDisk before update on keyAndValue when new.key = 'coin' "
                  "begin select raise(abort, 'disk full'); end");
    GameOverLayer* win = openWinScreen();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->getCoinsPaid(), 0);
    EXPECT_EQ(hub->coin, 40);
    EXPECT_EQ(hub->myStarNum, 0);
    EXPECT_EQ(hub->bodyPowerNum, 20);
    EXPECT_EQ(hub->passDataCache[0][1], "0");
    EXPECT_EQ(hub->passDataCache[1][0], "lock");
    EXPECT_EQ(counter("coin"), "40");
    EXPECT_EQ(counter("myStarNum"), "0");
    EXPECT_EQ(counter("bodyPowerNum"), "20");
    EXPECT_EQ(levelColumn(0, "starNum"), "0");
    EXPECT_EQ(levelColumn(1, "status"), "lock");
    EXPECT_EQ(hub->maxPassNum, 1);  // level 2 did not open
}

// The top bar's progress number after a win: the highest open level, never lower than before
// and never past the last level.
struct ProgressCase {
    const char* name;
    int pass, openBefore, shownAfter;
};

// The expected number is the larger of openBefore and pass + 1, held to the last level. Winning
// level 7 with 40 open gives max(40, 8) = 40, and winning level 76 gives 77, held to 76.
const ProgressCase kProgressCases[] = {
    {"firstWinOpensTheNextLevel", 1, 1, 2},
    {"replayingLevelOneWithTenOpenKeepsTen", 1, 10, 10},
    {"replayingAnOpenLevelInTheMiddleKeepsIt", 7, 40, 40},
    {"winningTheHighestOpenLevelOpensTheNext", 10, 10, 11},
    {"winningTheLastLevelStaysAtTheLast", 76, 76, 76},
};

class WinProgress : public ResultScreens, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(WinProgress, NeverGoesDownNorPastTheLastLevel) {
    const ProgressCase& c = GetParam();
    Global* hub = Global::getInstance();
    // One star against an old three is no record, so these cases also show that progress moves on
    // without a reward.
    setUpWin(c.pass, 3, 1);
    openLevels(c.openBefore);
    ASSERT_NE(openWinScreen(), nullptr);
    EXPECT_EQ(hub->maxPassNum, c.shownAfter);
    // The next wheel's top bar shows it.
    TopUI* bar = TopUI::create();
    ASSERT_NE(bar, nullptr);
    runEmptyScene()->addChild(bar);
    step();
    EXPECT_EQ(bar->getProgressLabel()->getString(), std::to_string(c.shownAfter));
}

INSTANTIATE_TEST_SUITE_P(Cases, WinProgress, ::testing::ValuesIn(kProgressCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(WinRewardTable, PaysTheDifferenceOfTheCumulativeRewards) {
    // The index is the number of stars. Because coins pay differences, climbing through one, two
    // and three stars pays 50 + 100 + 150 = 300, the same as three stars at once. Stamina is no
    // difference: a record with two stars gives 1 and one with three gives 3, whatever was held
    // before.
    const int cumulative[] = {0, 50, 150, 300};
    for (int oldStars = 0; oldStars <= 3; ++oldStars)
        for (int newStars = 0; newStars <= 3; ++newStars) {
            SCOPED_TRACE(std::to_string(oldStars) + " -> " + std::to_string(newStars));
            const bool record = newStars > oldStars;
            EXPECT_EQ(GameOverLayer::coinReward(oldStars, newStars),
                      record ? cumulative[newStars] - cumulative[oldStars] : 0);
            EXPECT_EQ(GameOverLayer::staminaReward(oldStars, newStars),
                      record && newStars > 1 ? (newStars == 2 ? 1 : 3) : 0);
        }
}

// Where a button leads: a new level scene for `level`, the stamina panel over the screen, or
// the chapter wheel.
enum class Goes { Level, StaminaPanel, Wheel };

struct ButtonCase {
    const char* name;
    int button;  // 0 menu, 1 restart, 2 next
    int pass;
    int unlockedChapters;
    int stamina;
    int unlimited;
    Goes goes;
    int level;  // for Level
    // Equal to stamina in the rows that lead to the wheel or the panel: a press that starts no
    // level costs nothing.
    int staminaAfter;
};

// A start costs 3 stamina, so 3 is just enough and leaves 0, while 2 opens the panel and stays 2.
// Chapters hold 19 levels, so next after level 19 needs the second chapter and next after 38 the
// third. A locked chapter outweighs missing stamina: with 0 left, that row still leads to the
// wheel, not to the panel.
const ButtonCase kWinButtons[] = {
    {"menuGoesToTheWheel", 0, 2, 1, 10, 0, Goes::Wheel, 0, 10},
    {"restartSpendsThree", 1, 2, 1, 10, 0, Goes::Level, 2, 7},
    {"restartWithExactlyThree", 1, 2, 1, 3, 0, Goes::Level, 2, 0},
    {"restartWithTwoOpensTheStaminaPanel", 1, 2, 1, 2, 0, Goes::StaminaPanel, 0, 2},
    {"restartWithUnlimitedStaminaIsFree", 1, 2, 1, 0, 1, Goes::Level, 2, 0},
    {"nextSpendsThree", 2, 2, 1, 10, 0, Goes::Level, 3, 7},
    {"nextWithTwoOpensTheStaminaPanel", 2, 2, 1, 2, 0, Goes::StaminaPanel, 0, 2},
    {"nextWithUnlimitedStaminaIsFree", 2, 2, 1, 1, 1, Goes::Level, 3, 1},
    {"nextIntoALockedChapterGoesToTheWheelForFree", 2, 19, 1, 10, 0, Goes::Wheel, 0, 10},
    {"nextIntoALockedChapterEvenWithoutStamina", 2, 38, 2, 0, 0, Goes::Wheel, 0, 0},
    {"nextAfterTheLastLevelGoesToTheWheel", 2, 76, 4, 10, 0, Goes::Wheel, 0, 10},
};

class WinButtons : public ResultScreens, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(WinButtons, LeadWhereTheStaminaAllows) {
    const ButtonCase& c = GetParam();
    Global* hub = Global::getInstance();
    setUpWin(c.pass, 3, 0);  // no record: the win pays nothing that would change the stamina
    hub->unlockChapter = c.unlockedChapters;
    hub->isUnlimitBodyPower = c.unlimited;
    // Starting from 0 gives the later check its meaning: the limit found there must come from
    // starting the level.
    hub->restartChance = 0;
    setStamina(c.stamina);
    GameOverLayer* win = openWinScreen();
    ASSERT_NE(win, nullptr);
    eng::Scene* before = running();
    // The tap goes through the input queue and takes two frames. A scene started by it takes over
    // in the frame after, hence the extra step.
    tap(menutest::worldOf(win->getButton(c.button)));
    step();
    EXPECT_EQ(hub->bodyPowerNum, c.staminaAfter);
    EXPECT_EQ(counter("bodyPowerNum"), std::to_string(c.staminaAfter));
    // The win screen may be gone by now, so win is used only in the panel case, where the scene
    // has to be the same as before.
    switch (c.goes) {
        case Goes::Level:
            ASSERT_NE(runningLevel(), nullptr);
            EXPECT_EQ(hub->getPassIndex(), c.level);
            EXPECT_EQ(hub->getRestartChance(), hub->limitRestartCount);
            break;
        case Goes::StaminaPanel:
            EXPECT_EQ(running(), before);
            EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(win), 1);
            EXPECT_EQ(hub->getPassIndex(), c.pass);
            break;
        case Goes::Wheel:
            EXPECT_NE(menutest::findNode<SelectPassRotate>(running()), nullptr);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WinButtons, ::testing::ValuesIn(kWinButtons),
                         [](const auto& param) { return std::string(param.param.name); });

// Restart replays the lost level instead of moving on: level 4 stays 4, with 10 - 3 = 7 stamina
// left.
const ButtonCase kFailButtons[] = {
    {"menuGoesToTheWheel", 0, 4, 1, 10, 0, Goes::Wheel, 0, 10},
    {"restartSpendsThree", 1, 4, 1, 10, 0, Goes::Level, 4, 7},
    {"restartWithTwoOpensTheStaminaPanel", 1, 4, 1, 2, 0, Goes::StaminaPanel, 0, 2},
    {"restartWithUnlimitedStaminaIsFree", 1, 4, 1, 0, 1, Goes::Level, 4, 0},
};

class FailButtons : public ResultScreens, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(FailButtons, LeadWhereTheStaminaAllows) {
    const ButtonCase& c = GetParam();
    Global* hub = Global::getInstance();
    hub->setPassIndex(c.pass);
    hub->isUnlimitBodyPower = c.unlimited;
    hub->restartChance = 0;
    setStamina(c.stamina);
    eng::Scene* scene = runEmptyScene();
    GameFailed* failed = GameFailed::create();
    ASSERT_NE(failed, nullptr);
    scene->addChild(failed);
    step(30);
    EXPECT_EQ(audio->music, "sound/music/gameFailed.ogg");
    EXPECT_EQ(host.count(RecordingHost::Request::Kind::Interstitial), 1u);
    tap(menutest::worldOf(c.button == 0 ? failed->getMenuButton() : failed->getRestartButton()));
    step();
    EXPECT_EQ(hub->bodyPowerNum, c.staminaAfter);
    EXPECT_EQ(counter("bodyPowerNum"), std::to_string(c.staminaAfter));
    switch (c.goes) {
        case Goes::Level:
            ASSERT_NE(runningLevel(), nullptr);
            EXPECT_EQ(hub->getPassIndex(), c.level);
            EXPECT_EQ(hub->getRestartChance(), hub->limitRestartCount);
            break;
        case Goes::StaminaPanel:
            EXPECT_EQ(running(), scene);
            EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(failed), 1);
            break;
        case Goes::Wheel:
            EXPECT_NE(menutest::findNode<SelectPassRotate>(running()), nullptr);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailButtons, ::testing::ValuesIn(kFailButtons),
                         [](const auto& param) { return std::string(param.param.name); });

// Two taps on next (two fingers, or a key and a finger) in one frame start one level and spend
// stamina once; the stamina panel opened by a short start is never doubled.
TEST_F(ResultScreens, DoublePressesStartOneLevelAndOpenOnePanel) {
    Global* hub = Global::getInstance();
    setUpWin(2, 3, 0);
    setStamina(10);
    GameOverLayer* win = openWinScreen();
    ASSERT_NE(win, nullptr);
    // Calling the handler directly puts all three presses before the next frame, which the tap
    // helper cannot do. Only the first may count: stamina goes from 10 to 7, not to 4, and level 3
    // starts rather than level 2 again.
    win->dealButtonTouchEnd(2);
    win->dealButtonTouchEnd(2);
    win->dealButtonTouchEnd(1);
    step();
    EXPECT_EQ(hub->bodyPowerNum, 7);
    EXPECT_EQ(hub->getPassIndex(), 3);
    ASSERT_NE(runningLevel(), nullptr);

    setUpWin(2, 3, 0);
    setStamina(2);
    win = openWinScreen();
    ASSERT_NE(win, nullptr);
    // Two different buttons are pressed here, so one panel must be the limit for the whole screen,
    // not for each button.
    win->dealButtonTouchEnd(1);
    win->dealButtonTouchEnd(2);
    step();
    EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(win), 1);
    EXPECT_EQ(hub->bodyPowerNum, 2);
}

// After a refill on the stamina panel over the win screen, the same button starts the level.
TEST_F(ResultScreens, RefillOnTheWinScreenThenNextStartsTheLevel) {
    Global* hub = Global::getInstance();
    setUpWin(2, 3, 0);
    setStamina(1);
    // The replayed win pays nothing, so only the refill changes the 900 coins. With 100 left at
    // the end, it costs 800.
    hub->coin = 900;
    setCounter("coin", 900);
    GameOverLayer* win = openWinScreen();
    ASSERT_NE(win, nullptr);
    tap(menutest::worldOf(win->getButton(2)));
    auto* panel = menutest::findNode<BodyPowerLayer>(win);
    ASSERT_NE(panel, nullptr);
    step(30);
    tap(menutest::worldOf(panel->getRefillButton()));
    EXPECT_EQ(hub->bodyPowerNum, 30);
    tap(menutest::worldOf(panel->getCloseButton()));
    // The failed start did not use up the button: it works again once the panel is closed and
    // takes 3 from the full 30, leaving 27.
    tap(menutest::worldOf(win->getButton(2)));
    step();
    ASSERT_NE(runningLevel(), nullptr);
    EXPECT_EQ(hub->getPassIndex(), 3);
    EXPECT_EQ(hub->bodyPowerNum, 27);
    EXPECT_EQ(counter("coin"), "100");
}

TEST_F(ResultScreens, EscLeavesTheFailScreenForTheWheelAndEnterRestarts) {
    Global* hub = Global::getInstance();
    hub->setPassIndex(4);
    setStamina(10);
    runEmptyScene()->addChild(GameFailed::create());
    step(30);
    press(eng::KeyCode::ENTER);
    ASSERT_NE(runningLevel(), nullptr);
    EXPECT_EQ(hub->getPassIndex(), 4);
    EXPECT_EQ(hub->bodyPowerNum, 7);

    // A new empty scene replaces the level started above, and this screen begins with the 7
    // stamina left. Leaving by Esc must cost nothing, so 7 is expected again.
    runEmptyScene()->addChild(GameFailed::create());
    step(30);
    press(eng::KeyCode::ESCAPE);
    EXPECT_NE(menutest::findNode<SelectPassRotate>(running()), nullptr);
    EXPECT_EQ(hub->bodyPowerNum, 7);
}

TEST_F(ResultScreens, EscLeavesTheWinScreenForTheWheelAndEnterGoesOn) {
    setUpWin(2, 3, 0);
    setStamina(10);
    openWinScreen();
    press(eng::KeyCode::ENTER);
    ASSERT_NE(runningLevel(), nullptr);
    EXPECT_EQ(Global::getInstance()->getPassIndex(), 3);

    // Enter moved the hub on to level 3, so the win in level 2 has to be set up again before Esc
    // is tried.
    setUpWin(2, 3, 0);
    openWinScreen();
    press(eng::KeyCode::ESCAPE);
    EXPECT_NE(menutest::findNode<SelectPassRotate>(running()), nullptr);
}

// The next level's pictures are decoded while the win screen is up; not when next leads to the
// wheel (the following chapter is locked).
TEST_F(ResultScreens, TheWinScreenAsksForTheNextLevelsPicturesAhead) {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    Global::getInstance()->unlockChapter = 1;
    struct {
        int pass;
        bool ahead;
    } cases[] = {{2, true}, {19, false}};
    for (const auto& c : cases) {
        // A decode still running from the previous round could put its texture back after the
        // cache is cleared, and the locked case would then seem to load ahead. So the wait must
        // come before the removal.
        cache->waitForAsyncDecodes();
        cache->removeAllTextures();
        setUpWin(c.pass, 3, 0);
        openWinScreen();
        cache->waitForAsyncDecodes();
        step();
        const std::vector<std::string> files = LevelPictures::forLevel(c.pass + 1);
        ASSERT_FALSE(files.empty());
        // The tileset: nothing of the win screen's own.
        const std::string tileset = "map/tiles/chapter" + std::to_string(c.pass / 19) + ".png";
        // If the tileset were not in the list, the locked case would pass without proving
        // anything. Its chapter number counts from 0: for level 2, 2 / 19 = 0, and for level 19,
        // 19 / 19 = 1, the chapter of level 20.
        ASSERT_NE(std::find(files.begin(), files.end(), tileset), files.end());
        EXPECT_EQ(cache->getTextureForKey(tileset) != nullptr, c.ahead) << "after level " << c.pass;
        if (!c.ahead) continue;
        for (const std::string& file : files) EXPECT_NE(cache->getTextureForKey(file), nullptr) << file;
    }
}

}  // namespace
