// The stamina panel's refill: its three outcomes, what lands in the save file, and that the
// top bar shows the change on its next frame.
#include <gtest/gtest.h>

#include "core/Global.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "economy/TopUI.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

// One press of the refill button: the counts before it, the counts expected after it, and which
// message the player gets.
struct RefillCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits, as GoogleTest requires.
    const char* name;
    int stamina;
    int coins;
    int staminaAfter;
    int coinsAfter;
    bool toast;   // "体力值已满~"
    bool notice;  // the rising not-enough-coins picture
};

// A refill costs 800 and fills stamina up to 30, whatever it was: 5 and 0 both end at 30. The
// cases sit on the edges: 800 coins is just enough and leaves 0, while 799 is one short. At full
// stamina nothing is charged even though 900 coins would cover the price.
const RefillCase kRefillCases[] = {
    {"refills", 5, 900, 30, 100, false, false},
    {"exactPrice", 0, 800, 30, 0, false, false},
    {"fullStaminaOnlyToasts", 30, 900, 30, 900, true, false},
    {"tooFewCoins", 5, 799, 5, 799, false, true},
};

// Joins the menu fixture with the table above, so each row runs as a separate test with its own
// setup.
class StaminaPanel : public menutest::MenuFixture, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(StaminaPanel, RefillButton) {
    const RefillCase& c = GetParam();
    Global* hub = Global::getInstance();
    hub->bodyPowerNum = c.stamina;
    hub->coin = c.coins;
    // The save gets the same starting counts as the hub, since both are compared after the press.
    setCounter("bodyPowerNum", c.stamina);
    setCounter("coin", c.coins);
    eng::Scene* scene = runEmptyScene();
    BodyPowerLayer* panel = BodyPowerLayer::openOn(scene);
    ASSERT_NE(panel, nullptr);
    step(30);  // past the opening scale

    tap(menutest::worldOf(panel->getRefillButton()));
    EXPECT_EQ(hub->bodyPowerNum, c.staminaAfter);
    EXPECT_EQ(hub->coin, c.coinsAfter);
    EXPECT_EQ(host.toasts().size(), c.toast ? 1u : 0u);
    if (c.toast) {
        EXPECT_EQ(host.toasts()[0], "体力值已满~");
    }
    EXPECT_EQ(panel->getChildByName(panel::kNotEnoughCoinsName) != nullptr, c.notice);
    // A completed refill is the one outcome that changes the coins, so the purchase sound is
    // expected exactly then.
    const bool bought = c.coinsAfter != c.coins;
    EXPECT_EQ(counter("coin"), std::to_string(c.coinsAfter));
    EXPECT_EQ(counter("bodyPowerNum"), std::to_string(c.staminaAfter));
    EXPECT_EQ(audio->count("sound/effect/buySuccess.ogg"), bought ? 1u : 0u);
    // The press itself sounds once in each outcome, including the refused ones.
    EXPECT_EQ(audio->count(panel::kButtonSound), 1u);
    // The panel stays open after a refill; the notice goes by itself.
    step(60);
    EXPECT_EQ(panel->getParent(), scene);
    EXPECT_EQ(panel->getChildByName(panel::kNotEnoughCoinsName), nullptr);
}

// In the name function, the outer param is GoogleTest's description of the case and the inner one
// is the RefillCase row.
INSTANTIATE_TEST_SUITE_P(Outcomes, StaminaPanel, ::testing::ValuesIn(kRefillCases),
                         [](const auto& param) { return std::string(param.param.name); });

using StaminaPanelFrame = menutest::MenuFixture;

// The save file takes the coins but refuses the stamina (a trigger stands in for a full disk):
// neither lands, and the player keeps the coins, in the file and on screen.
TEST_F(StaminaPanelFrame, ARefillThatCannotBeStoredSpendsNothing) {
    Global* hub = Global::getInstance();
    hub->bodyPowerNum = 5;
    hub->coin = 900;
    setCounter("bodyPowerNum", 5);
    setCounter("coin", 900);
    // Refuses the stamina row while letting the coin row through, so a half-finished refill would
    // show as 100 coins with stamina still at 5. It is created after the starting counts are
    // written, so that it can interfere with the refill alone.
    hubtest::exec(savePath,
                  "create trigger fullDisk before update on keyAndValue when new.key = 'bodyPowerNum' "
                  "begin select raise(abort, 'disk full'); end");
    eng::Scene* scene = runEmptyScene();
    BodyPowerLayer* panel = BodyPowerLayer::openOn(scene);
    ASSERT_NE(panel, nullptr);
    step(30);
    tap(menutest::worldOf(panel->getRefillButton()));
    EXPECT_EQ(hub->coin, 900);
    EXPECT_EQ(hub->bodyPowerNum, 5);
    EXPECT_EQ(counter("coin"), "900");
    EXPECT_EQ(counter("bodyPowerNum"), "5");
    // The purchase sound must wait for a successful save; played earlier, it would announce a
    // refill that never happened.
    EXPECT_EQ(audio->count("sound/effect/buySuccess.ogg"), 0u);
}

TEST_F(StaminaPanelFrame, OneOpenPanelPerOwnerAndItClosesByButtonOrBackKey) {
    eng::Scene* scene = runEmptyScene();
    BodyPowerLayer* panel = BodyPowerLayer::openOn(scene);
    ASSERT_NE(panel, nullptr);
    // Asking again for the same owner returns the panel already open instead of stacking a second
    // one.
    EXPECT_EQ(BodyPowerLayer::openOn(scene), panel);
    EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(scene), 1);
    step(30);
    tap(menutest::worldOf(panel->getCloseButton()));
    EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(scene), 0);

    // After a close, openOn() has to build a new panel, so the owner must not go on being treated
    // as having one.
    BodyPowerLayer::openOn(scene);
    step(30);
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(scene), 0);
}

TEST_F(StaminaPanelFrame, SwallowsTouchesAndKeysMeantForTheScreenBelow) {
    eng::Scene* scene = runEmptyScene();
    int belowTouches = 0;
    int belowKeys = 0;
    auto* below = eng::Node::create();
    scene->addChild(below);
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) {
        ++belowTouches;
        return true;
    };
    // Ties the touch listener to a node that lies under the panel, which is opened afterwards.
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               below);
    panel::listenKeys(
        below,
        [&](eng::KeyCode, bool pressed) {
            // Adds 1 for a key going down and 0 for its release, so one press that leaks through
            // counts once.
            belowKeys += pressed;
            return true;
        },
        false);
    BodyPowerLayer::openOn(scene);
    step(30);
    tap({20.f, 20.f});
    press(eng::KeyCode::LEFT_ARROW);
    EXPECT_EQ(belowTouches, 0);
    EXPECT_EQ(belowKeys, 0);
}

TEST_F(StaminaPanelFrame, TopBarShowsTheRefillOnItsNextFrame) {
    Global* hub = Global::getInstance();
    hub->bodyPowerNum = 5;
    hub->coin = 900;
    setCounter("bodyPowerNum", 5);
    setCounter("coin", 900);
    hub->bodyPowerTimeStarted = true;  // no regeneration in this test
    eng::Scene* scene = runEmptyScene();
    TopUI* bar = TopUI::create();
    scene->addChild(bar);
    // The bar takes the hub's numbers over as frames run, so one frame has to pass before its
    // labels are read.
    step();
    EXPECT_EQ(bar->getStaminaLabel()->getString(), "5");
    EXPECT_EQ(bar->getCoinLabel()->getString(), "900");
    tap(menutest::worldOf(bar->getStaminaButton()));
    // The panel is searched for under the bar, not the scene, because the bar is the owner it
    // opens on.
    BodyPowerLayer* panel = menutest::findNode<BodyPowerLayer>(bar);
    ASSERT_NE(panel, nullptr);
    step(30);
    tap(menutest::worldOf(panel->getRefillButton()));
    // There is no step() after the tap, so the labels must already be right when tap() returns.
    EXPECT_EQ(bar->getStaminaLabel()->getString(), "30");
    EXPECT_EQ(bar->getCoinLabel()->getString(), "100");
    EXPECT_EQ(bar->getStaminaCapLabel()->getString(), "30");
}

}  // namespace

namespace {

// With keys alone: the highlight starts on the refill, which Enter buys; ↑ and Space close.
TEST_F(StaminaPanelFrame, KeysRefillAndClose) {
    Global* hub = Global::getInstance();
    hub->bodyPowerNum = 5;
    hub->coin = 1000;
    setCounter("bodyPowerNum", 5);
    setCounter("coin", 1000);
    eng::Scene* scene = runEmptyScene();
    ASSERT_NE(BodyPowerLayer::openOn(scene), nullptr);
    step(30);
    press(eng::KeyCode::ENTER);
    // 1000 less the price of 800.
    EXPECT_EQ(hub->coin, 200);
    EXPECT_EQ(hub->bodyPowerNum, hub->maxBodyPower);
    EXPECT_EQ(counter("coin"), "200");
    // Enter makes the same button sound as a tap would.
    EXPECT_EQ(audio->count(panel::kButtonSound), 1u);
    press(eng::KeyCode::UP_ARROW);
    press(eng::KeyCode::SPACE);
    step();
    EXPECT_EQ(menutest::countNodes<BodyPowerLayer>(scene), 0);
    // Enter and Space account for both sounds; moving the highlight with the arrow key adds none.
    EXPECT_EQ(audio->count(panel::kButtonSound), 2u);
}

}  // namespace
