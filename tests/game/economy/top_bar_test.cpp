// The top bar: the first one of a process credits the closed time, its numbers follow the hub
// on the next frame, the head shows the equipped character, and damaged counts never show or
// count below zero.
#include <gtest/gtest.h>

#include "core/Global.h"
#include "economy/BodyPowerLayer.h"
#include "economy/BodyPowerTimeCheck.h"
#include "economy/MyBuyCoin_ShiPin.h"
#include "economy/TopUI.h"
#include "engine/base/Clock.h"
#include "engine/render/Label.h"
#include "engine/render/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

using TopBar = menutest::MenuFixture;

TEST_F(TopBar, FirstBarOfTheProcessCreditsTheClosedTimeOnce) {
    // Ten minutes closed below the cap: the count is full again and no worker starts.
    hubtest::FakeClock clock(100000);
    eng::setClock(&clock);
    setCounter("bodyPowerNum", 20);
    setCounter("LastTimeForBody", 100000 - 600);
    Global* hub = Global::getInstance();
    hub->bodyPowerNum = 20;
    eng::Scene* scene = runEmptyScene();
    TopUI* first = TopUI::create();
    scene->addChild(first);
    step();
    EXPECT_TRUE(hub->bodyPowerTimeStarted);
    EXPECT_EQ(first->getStaminaLabel()->getString(), "30");
    // A later bar does not refresh again.
    setCounter("bodyPowerNum", 12);
    TopUI* second = TopUI::create();
    scene->addChild(second);
    step();
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(second->getStaminaCapLabel()->getString(), "30");
    EXPECT_EQ(hub->getBodyPowerTime()->getLiveWorkerCount(), 0);
    eng::setClock(nullptr);
}

TEST_F(TopBar, NumbersFollowTheHubAndNeverShowANegative) {
    Global* hub = Global::getInstance();
    hub->bodyPowerTimeStarted = true;
    hub->maxPassNum = 7;
    eng::Scene* scene = runEmptyScene();
    TopUI* bar = TopUI::create();
    scene->addChild(bar);
    EXPECT_EQ(bar->getProgressLabel()->getString(), "7");
    hub->coin = 1234;
    hub->bodyPowerNum = 17;
    step();
    EXPECT_EQ(bar->getCoinLabel()->getString(), "1234");
    EXPECT_EQ(bar->getStaminaLabel()->getString(), "17");
    hub->coin = -5;
    step();
    EXPECT_EQ(bar->getCoinLabel()->getString(), "0");
}

TEST_F(TopBar, HeadShowsTheEquippedCharacterAndFollowsTheStore) {
    Global::getInstance()->bodyPowerTimeStarted = true;
    eng::Scene* scene = runEmptyScene();
    TopUI* bar = TopUI::create();
    scene->addChild(bar);
    EXPECT_EQ(bar->getHeadImagePath(), "player/player0/stay0.png");
    EXPECT_EQ(bar->getNameLabel()->getString(), "小黄");
    {
        Global::SaveBracket save;
        save->setStringDataValue("playerVirtue", "status", "unlock", "id", "0");
        save->setStringDataValue("playerVirtue", "status", "equip", "id", "13");
    }
    bar->updateHeadImageFindSqlite();
    EXPECT_EQ(bar->getHeadImagePath(), "player/player13/stay0.png");
    EXPECT_EQ(bar->getNameLabel()->getString(), "76人");
    bar->updateHeadImage("player25", 0);
    EXPECT_EQ(bar->getNameLabel()->getString(), "愤怒鸟");
}

TEST_F(TopBar, ButtonsByOwner) {
    Global::getInstance()->bodyPowerTimeStarted = true;
    eng::Scene* scene = runEmptyScene();
    TopUI* bar = TopUI::create();
    scene->addChild(bar);
    std::vector<int> asked;
    int head = 0;
    bar->setCustomFunc([&](int id) { asked.push_back(id); });
    bar->headFunc = [&](int) { ++head; };
    struct Case {
        int layer;
        std::vector<int> afterHeadAndBack;
        int headCalls;
    };
    const Case cases[] = {{TopUI::kPlayerSelect, {2}, 0}, {TopUI::kLottery, {3}, 1}, {8, {2}, 0}};
    for (const Case& c : cases) {
        asked.clear();
        head = 0;
        bar->setLayerID(c.layer);
        bar->buttonCallBack(bar->getHeadButton(), eng::ui::TouchEventType::ENDED);
        bar->buttonCallBack(bar->getBackButton(), eng::ui::TouchEventType::ENDED);
        EXPECT_EQ(asked, c.afterHeadAndBack) << c.layer;
        EXPECT_EQ(head, c.headCalls) << c.layer;
    }
    // The coin "+" opens one video-coin panel, however often it is pressed.
    bar->buttonCallBack(bar->getCoinButton(), eng::ui::TouchEventType::ENDED);
    bar->buttonCallBack(bar->getCoinButton(), eng::ui::TouchEventType::ENDED);
    EXPECT_EQ(menutest::countNodes<MyBuyCoin_ShiPin>(bar), 1);
}

// Two fingers: one goes down on a "+" and the other on another button of the bar; the first
// lifts and opens its panel, then the second lifts under that panel. The panel covers the bar:
// the second does nothing (it opened a second panel beside the first).
TEST_F(TopBar, AFingerThatWentDownBeforeAPanelOpenedDoesNothingUnderIt) {
    Global::getInstance()->bodyPowerTimeStarted = true;
    enum Which { kStamina, kCoin, kHead, kBack };
    struct Case {
        Which first, second;
    };
    const Case cases[] = {{kStamina, kCoin}, {kCoin, kStamina}, {kStamina, kHead}, {kCoin, kBack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        eng::Scene* scene = runEmptyScene();
        TopUI* bar = TopUI::create();
        scene->addChild(bar);
        std::vector<int> asked;
        bar->setCustomFunc([&](int id) { asked.push_back(id); });
        bar->setLayerID(TopUI::kPlayerSelect);
        step();
        auto at = [bar](Which w) {
            eng::ui::Button* buttons[] = {bar->getStaminaButton(), bar->getCoinButton(), bar->getHeadButton(),
                                          bar->getBackButton()};
            return menutest::worldOf(buttons[w]);
        };
        touch(eng::Director::TouchPhase::Began, at(c.first), 0);
        touch(eng::Director::TouchPhase::Began, at(c.second), 1);
        step();
        touch(eng::Director::TouchPhase::Ended, at(c.first), 0);
        step();
        touch(eng::Director::TouchPhase::Ended, at(c.second), 1);
        step();
        EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(bar) + menutest::countNodes<MyBuyCoin_ShiPin>(bar), 1);
        EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(bar), c.first == kStamina ? 1 : 0);
        EXPECT_TRUE(asked.empty());
    }
}

}  // namespace
