#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Tools/ShaderProgramTest/SpriteGray.h"
#include "core/KeyFocus.h"
#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "economy/MyBuyCoin_ShiPin.h"
#include "economy/TopUI.h"
#include "engine/base/Random.h"
#include "engine/render/Sprite.h"
#include "menu/LotteryAward.h"
#include "menu/LotteryLayer.h"
#include "menu/PlayerSelect.h"
#include "tests/game/menu/PanelTestSupport.h"

namespace {

using Kind = RecordingHost::Request::Kind;

class LotteryTest : public paneltest::PanelFixture {
protected:
    LotteryLayer* open() {
        machine = LotteryLayer::create();
        EXPECT_NE(machine, nullptr);
        if (machine) {
            scene->addChild(machine);
            machine->setCloseCallback([this] { ++closed; });
        }
        step();
        return machine;
    }
    void draw() { tap(machine->getDrawButton()); }
    // From the press to the prize panel: 6 s of drawing and 0.7 s of dropping.
    void runDraw() { step(static_cast<int>((LotteryLayer::kDrawSeconds + 0.8f) * 60)); }
    void ownAllBut(std::set<int> locked) {
        for (int id = 1; id < 27; ++id)
            if (!locked.count(id))
                hubtest::exec(savePath, "update playerVirtue set status = 'unlock' where id = '" +
                                            std::to_string(id) + "'");
    }
    LotteryAward* award() const {
        for (eng::Node* child : machine->getChildren())
            if (auto* a = dynamic_cast<LotteryAward*>(child)) return a;
        return nullptr;
    }
    int noticesShown() const {
        auto* notice = eng::Sprite::create(panel::kNotEnoughCoins);
        int n = 0;
        for (eng::Node* child : machine->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(child); s && s->getTexture() == notice->getTexture())
                ++n;
        return n;
    }
    std::string statusOf(const std::string& name) {
        return hubtest::queryOne(savePath, "select status from playerVirtue where name = '" + name + "'");
    }

    LotteryLayer* machine = nullptr;
    int closed = 0;
};

TEST_F(LotteryTest, EightBallsShowEightDifferentCharacters) {
    for (uint32_t seed : {1u, 2u, 3u, 99u, 2024u}) {
        eng::seedRandom(seed);
        open();
        std::set<std::string> names(machine->getBallNames().begin(), machine->getBallNames().end());
        EXPECT_EQ(names.size(), 8u) << "seed " << seed;
        EXPECT_EQ(machine->getBalls().size(), 8u);
        machine->removeFromParent();
    }
}

TEST_F(LotteryTest, ExactlyTwoThousandCoinsPayForOneDrawWhosePrizeIsStoredAtOnce) {
    setCoins(2000);
    open();
    draw();
    EXPECT_TRUE(machine->isRunning());
    EXPECT_FALSE(machine->getDrawButton()->isEnabled());
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(storedCoins(), "0");
    const std::string prize = machine->getPrizeName();
    ASSERT_FALSE(prize.empty());
    EXPECT_NE(prize, "player0");
    EXPECT_EQ(statusOf(prize), "unlock");  // before the animation has shown anything
    EXPECT_EQ(storedCount("lock"), 25);
    runDraw();
    EXPECT_FALSE(machine->isRunning());
    EXPECT_TRUE(machine->getDrawButton()->isEnabled());
    ASSERT_NE(award(), nullptr);
    EXPECT_EQ(award()->getPrizeImagePath(), "player/" + prize + "/stay0.png");
    EXPECT_EQ(storedCount("lock"), 25);
    EXPECT_EQ(storedCount("equip"), 1);
    tap(award()->getConfirmButton());
    EXPECT_EQ(award(), nullptr);
}

// During the draw the top bar's "+" opens its panel in front of the machine; the prize panel
// waits for it to close instead of opening beside it, one panel at a time.
TEST_F(LotteryTest, ThePrizeWaitsForAPanelThatTheTopBarOpenedDuringTheDraw) {
    for (bool stamina : {true, false}) {
        SCOPED_TRACE(stamina ? "stamina panel" : "video-coin panel");
        setCoins(2000);
        open();
        draw();
        TopUI* bar = machine->getTopUI();
        tap(stamina ? bar->getStaminaButton() : bar->getCoinButton());
        ASSERT_TRUE(bar->hasOpenPanel());
        runDraw();
        EXPECT_EQ(award(), nullptr);
        EXPECT_FALSE(machine->getDrawButton()->isEnabled());
        // Closed: the prize shows in the next frame.
        const eng::Node* close = nullptr;
        for (eng::Node* child : bar->getChildren()) {
            if (auto* panel = dynamic_cast<BodyPowerLayer*>(child)) close = panel->getCloseButton();
            if (auto* coins = dynamic_cast<MyBuyCoin_ShiPin*>(child)) close = coins->getCloseButton();
        }
        ASSERT_NE(close, nullptr);
        tap(close);
        step(2);
        EXPECT_FALSE(bar->hasOpenPanel());
        ASSERT_NE(award(), nullptr);
        EXPECT_TRUE(machine->getDrawButton()->isEnabled());
        machine->removeFromParent();
        step();
    }
}

// Esc and Enter on the prize panel are its confirm button: they close the panel and leave the
// machine open, as Esc closes the topmost panel everywhere else.
TEST_F(LotteryTest, EscOrEnterOnThePrizePanelClosesOnlyThePrizePanel) {
    for (eng::KeyCode key : {eng::KeyCode::ESCAPE, eng::KeyCode::ENTER}) {
        SCOPED_TRACE(key == eng::KeyCode::ESCAPE ? "Esc" : "Enter");
        setCoins(2000);
        open();
        draw();
        runDraw();
        ASSERT_NE(award(), nullptr);
        director->queueKey(key, true);
        director->queueKey(key, false);
        step();
        EXPECT_EQ(award(), nullptr);
        EXPECT_NE(machine->getParent(), nullptr) << "the machine stays open";
        EXPECT_EQ(closed, 0);
        machine->removeFromParent();
        step();
    }
}

TEST_F(LotteryTest, TooFewCoinsShowTheNoticeAndSpendNothing) {
    setCoins(1999);
    open();
    draw();
    EXPECT_FALSE(machine->isRunning());
    EXPECT_EQ(noticesShown(), 1);
    EXPECT_EQ(storedCoins(), "1999");
    EXPECT_EQ(storedCount("lock"), 26);
}

TEST_F(LotteryTest, TheLastLockedCharacterIsAlwaysThePrizeThenTheToast) {
    setCoins(10000);
    ownAllBut({13});
    open();
    draw();
    EXPECT_EQ(machine->getPrizeName(), "player13");
    runDraw();
    tap(award()->getConfirmButton());
    EXPECT_EQ(storedStatus(13), "unlock");
    draw();
    EXPECT_FALSE(machine->isRunning());
    EXPECT_EQ(host.toasts(), std::vector<std::string>{"角色已全部解锁~"});
    EXPECT_EQ(hub->coin, 8000);
    EXPECT_EQ(storedCoins(), "8000");
}

TEST_F(LotteryTest, BackIsIgnoredWhileTheDrumKicks) {
    setCoins(2000);
    open();
    draw();
    step(60);
    ASSERT_EQ(machine->getTopUI()->getLayerID(), TopUI::kLottery);
    tap(machine->getTopUI()->getBackButton());
    machine->closeLotteryLayer();
    step();
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    step(static_cast<int>(LotteryLayer::kDrawSeconds * 60) - 60);  // the prize is dropping
    EXPECT_FALSE(machine->isRunning());
    EXPECT_EQ(machine->getState(), LotteryLayer::State::Dropping);
    tap(machine->getTopUI()->getBackButton());
    EXPECT_EQ(closed, 1);
    step();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// Mended: the prize used to be stored only once its drop had been shown, so leaving the machine
// during the draw or the drop (the head button, or the game closing) kept the 2000 coins and
// never gave the character.
TEST_F(LotteryTest, LeavingDuringTheDrawLosesNothing) {
    for (int leaveAtFrame : {1, 200, 370}) {
        SCOPED_TRACE(leaveAtFrame);
        setCoins(2000);
        open();
        draw();
        const std::string prize = machine->getPrizeName();
        step(leaveAtFrame);
        tap(machine->getTopUI()->getHeadButton());  // never refused
        step();
        EXPECT_EQ(storedCoins(), "0");
        EXPECT_EQ(statusOf(prize), "unlock");
        // The character selection took the machine's place and shows the prize owned.
        ASSERT_EQ(scene->getChildrenCount(), 1u);
        auto* select = dynamic_cast<PlayerSelect*>(scene->getChildren()[0]);
        ASSERT_NE(select, nullptr);
        int position = -1;
        for (size_t i = 0; i < select->records().size(); ++i)
            if (select->records()[i].name == prize) position = static_cast<int>(i);
        ASSERT_GE(position, 0);
        EXPECT_EQ(select->records()[position].status, "unlock");
        // Owned characters come first: it stands on the first page, in colour.
        ASSERT_LT(position, PlayerSelect::kSlotsPerPage);
        EXPECT_FALSE(select->getSlots()[position].head->isGray());
        select->closePlayerSelect();
        EXPECT_EQ(closed, 1);
        closed = 0;
        step();
    }
    EXPECT_EQ(storedCount("lock"), 23);
}

TEST_F(LotteryTest, TheKickerThrowsTheBallsOnlyDuringADraw) {
    setCoins(2000);
    open();
    auto highest = [&] {
        float top = -1e9f;
        for (eng::Sprite* s : machine->getBallSprites()) top = std::max(top, s->getPosition().y);
        return top;
    };
    auto insideDrum = [&] {
        for (eng::Sprite* s : machine->getBallSprites())
            if ((s->getPosition() - eng::Vec2(640.f, 400.f)).length() > 145.f) return false;
        return true;
    };
    step(180);                    // settled on the bottom of the drum
    EXPECT_LT(highest(), 360.f);  // a heap in the lower half
    EXPECT_TRUE(insideDrum());
    draw();
    float top = -1e9f;
    for (int i = 0; i < 300; ++i) {
        step();
        top = std::max(top, highest());
        ASSERT_TRUE(insideDrum()) << "frame " << i;
    }
    EXPECT_GT(top, 460.f);
}

TEST_F(LotteryTest, TheLampsAlternateAndGoOutWhenTheDrawCloses) {
    setCoins(2000);
    open();
    draw();
    const std::string on = LotteryLayer::kLampOn, off = LotteryLayer::kLampOff;
    using Lamps = std::array<std::string, 3>;
    EXPECT_EQ(machine->getLampStates(), (Lamps{off, off, off}));
    step(43);  // 0.7 s
    EXPECT_EQ(machine->getLampStates(), (Lamps{on, off, on}));
    step(42);
    EXPECT_EQ(machine->getLampStates(), (Lamps{off, on, off}));
    step(42);
    EXPECT_EQ(machine->getLampStates(), (Lamps{on, off, on}));
    step(6 * 60);
    EXPECT_EQ(machine->getLampStates(), (Lamps{off, off, off}));
}

}  // namespace

namespace {

// With keys alone: Enter draws, a press during the draw does nothing (the draw button is off
// and the highlight does not jump to the head), and the prize panel takes Enter or Esc itself.
TEST_F(LotteryTest, KeysDrawAndConfirmThePrize) {
    setCoins(4000);
    open();
    ASSERT_NE(machine->getKeyFocus(), nullptr);
    press(eng::KeyCode::ENTER);
    EXPECT_EQ(hub->coin, 2000);
    EXPECT_EQ(machine->getState(), LotteryLayer::State::Drawing);
    EXPECT_EQ(machine->getKeyFocus()->focused()->target, machine->getDrawButton());
    press(eng::KeyCode::SPACE);
    EXPECT_EQ(hub->coin, 2000);
    EXPECT_NE(machine->getParent(), nullptr) << "still the machine, not the character selection";
    runDraw();
    ASSERT_NE(award(), nullptr);
    press(eng::KeyCode::SPACE);
    EXPECT_EQ(award(), nullptr);
    EXPECT_EQ(hub->coin, 2000) << "the prize panel took the key, the draw button did not";

    press(eng::KeyCode::ENTER);
    runDraw();
    ASSERT_NE(award(), nullptr);
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(award(), nullptr);
    EXPECT_EQ(closed, 0) << "Esc closed the prize panel, not the machine";
    press(eng::KeyCode::ESCAPE);
    EXPECT_EQ(closed, 1);
}

TEST_F(LotteryTest, UpLeadsToTheHeadWhichSwapsTheMachineForTheCharacterSelection) {
    open();
    press(eng::KeyCode::UP_ARROW);
    press(eng::KeyCode::UP_ARROW);
    EXPECT_EQ(machine->getKeyFocus()->focused()->target, machine->getTopUI()->getHeadButton());
    press(eng::KeyCode::ENTER);
    step();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<PlayerSelect*>(scene->getChildren()[0]), nullptr);
}

}  // namespace
