#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Tools/ShaderProgramTest/SpriteGray.h"
#include "core/KeyFocus.h"
#include "core/PanelSupport.h"
#include "economy/TopUI.h"
#include "engine/base/Random.h"
#include "engine/io/FileUtils.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "menu/PlayerInfo.h"
#include "menu/PlayerSelect.h"
#include "tests/game/menu/PanelTestSupport.h"

namespace {

// Character ids of the three pages, as they read on screen.
std::vector<int> ids(const PlayerSelect& panel) {
    std::vector<int> out;
    for (const PlayerSelect::Record& r : panel.records()) out.push_back(std::stoi(r.id));
    return out;
}

class PlayerSelectTest : public paneltest::PanelFixture {
protected:
    PlayerSelect* open() {
        panel = PlayerSelect::create();
        EXPECT_NE(panel, nullptr);
        if (panel) scene->addChild(panel);
        settle();
        return panel;
    }
    // The action button's animation (0.7 s at most) has finished.
    void settle() { step(45); }
    void tapSlot(int slot) { tap(panel->getSlots()[slot].button); }
    void pick(int slot) {
        tapSlot(slot);
        settle();
    }
    void pressAction() { tap(panel->getActionButton()); }
    int noticesShown() const {
        auto* notice = eng::Sprite::create(panel::kNotEnoughCoins);
        int n = 0;
        for (eng::Node* child : panel->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(child); s && s->getTexture() == notice->getTexture())
                ++n;
        return n;
    }
    const PlayerSelect::Record& selected() const { return panel->records()[panel->getSelected()]; }

    PlayerSelect* panel = nullptr;
};

const std::vector<int> kFreshOrder = {0, 18, 15, 24, 19, 14, 17, 16, 21, 26, 25, 20, 23, 22,
                                      5, 2,  11, 6,  1,  4,  3,  8,  13, 12, 7,  10, 9};
const std::vector<int> kOrderAfterBuying18 = {0,  18, 1,  2,  7,  4,  17, 6,  11, 8,  9,  10, 3, 12,
                                              13, 24, 23, 16, 15, 14, 19, 26, 5,  22, 21, 20, 25};

TEST(PlayerSelectOrder, TheSortGivesThePagesTheirOrder) {
    std::vector<PlayerSelect::Record> list;
    for (int id = 0; id < 27; ++id)
        list.push_back(
            {"", "player" + std::to_string(id), id == 0 ? "equip" : "lock", "0", std::to_string(id)});
    PlayerSelect::sortMyVector(list, 0, 26);
    std::vector<int> order;
    for (const auto& r : list) order.push_back(std::stoi(r.id));
    EXPECT_EQ(order, kFreshOrder);
    EXPECT_EQ(PlayerSelect::priceOfPage(0), 1600);
    EXPECT_EQ(PlayerSelect::priceOfPage(1), 2100);
    EXPECT_EQ(PlayerSelect::priceOfPage(2), 3200);
}

TEST_F(PlayerSelectTest, AFreshSaveShowsTheFirstCharacterEquipped) {
    open();
    EXPECT_EQ(ids(*panel), kFreshOrder);
    EXPECT_EQ(panel->getPage(), 0);
    EXPECT_EQ(panel->getSelected(), 0);
    EXPECT_EQ(panel->getShownImagePath(), "player/player0/stay0.png");
    ASSERT_NE(panel->getPreview(), nullptr);
    EXPECT_EQ(panel->getEquipMark()->getPosition(),
              panel->getSlots()[0].button->getPosition() + eng::Vec2(60.f, 60.f));
    EXPECT_TRUE(panel->getEquipMark()->isVisible());
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kEquipped);
    EXPECT_FALSE(panel->getActionButton()->isEnabled());
    EXPECT_FALSE(panel->getCaption()->isVisible());
    EXPECT_FALSE(panel->getSlots()[0].head->isGray());
    for (int s = 1; s < 9; ++s) EXPECT_TRUE(panel->getSlots()[s].head->isGray()) << s;
    if (panel->getNameLabel()) {
        EXPECT_EQ(panel->getNameLabel()->getString(), "小黄");
        EXPECT_EQ(panel->getDescriptionLabel()->getString(), PlayerInfo::description(0));
    }
}

TEST_F(PlayerSelectTest, BuyingId18With1600CoinsOwnsItAndSortsAgain) {
    setCoins(1600);
    open();
    pick(1);  // id 18, second slot of the first page
    EXPECT_EQ(selected().id, "18");
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kBuy);
    EXPECT_TRUE(panel->getCaption()->isVisible());
    if (panel->getNameLabel()) {
        EXPECT_EQ(panel->getNameLabel()->getString(), "绿小人");
    }
    pressAction();
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(storedCoins(), "0");
    EXPECT_EQ(storedStatus(18), "unlock");
    EXPECT_EQ(ids(*panel), kOrderAfterBuying18);
    settle();
    EXPECT_EQ(selected().id, "18");
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kEquip);
    EXPECT_TRUE(panel->getActionButton()->isEnabled());
    EXPECT_FALSE(panel->getSlots()[1].head->isGray());
}

// Mended: the button took presses while it animated, and a purchase made then skipped the
// refresh, leaving the button offering the character just bought: the next press paid again.
TEST_F(PlayerSelectTest, APressWhileTheButtonAnimatesNeverPaysTwice) {
    setCoins(5000);
    open();
    tapSlot(2);  // id 15; the button vanishes and appears again for 0.7 s
    ASSERT_EQ(selected().id, "15");
    step(20);
    pressAction();  // during the animation
    settle();
    pressAction();
    settle();
    EXPECT_EQ(hub->coin, 3400);
    EXPECT_EQ(storedCoins(), "3400");
    EXPECT_EQ(storedStatus(15), "unlock");
    EXPECT_EQ(storedCount("equip"), 1);
    // It offers what the save file says: equipping.
    EXPECT_EQ(selected().id, "15");
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kEquip);
}

TEST_F(PlayerSelectTest, TooFewCoinsShowTheNoticeAndChangeNothing) {
    setCoins(2099);
    open();
    tap(panel->getNextPageButton());
    ASSERT_EQ(panel->getPage(), 1);
    pick(0);  // id 26, page 2: 2100 coins
    pressAction();
    EXPECT_EQ(noticesShown(), 1);
    step(20);  // 0.1 s wait, then rising and fading for 0.36 s
    EXPECT_EQ(noticesShown(), 1);
    step(15);
    EXPECT_EQ(noticesShown(), 0);
    EXPECT_EQ(hub->coin, 2099);
    EXPECT_EQ(storedCoins(), "2099");
    EXPECT_EQ(storedStatus(26), "lock");
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kBuy);
}

// Mended: the price came from the page on view, not from the character's page, so a
// character of the third page was sold for 1600 coins after turning back to the first.
TEST_F(PlayerSelectTest, ThePriceIsThatOfTheCharactersPage) {
    setCoins(2500);
    open();
    tap(panel->getNextPageButton());
    tap(panel->getNextPageButton());
    pick(0);  // id 1 on the third page: 3200
    ASSERT_EQ(selected().id, "1");
    tap(panel->getPreviousPageButton());
    tap(panel->getPreviousPageButton());
    ASSERT_EQ(panel->getPage(), 0);
    pressAction();
    EXPECT_EQ(noticesShown(), 1);
    EXPECT_EQ(hub->coin, 2500);
    EXPECT_EQ(storedStatus(1), "lock");
}

TEST_F(PlayerSelectTest, PicksWaitForTheButtonAndIgnoreTheCharacterShown) {
    open();
    pick(0);  // already shown: nothing starts
    EXPECT_TRUE(panel->isReady());
    tapSlot(3);
    EXPECT_EQ(selected().id, "24");
    EXPECT_FALSE(panel->isReady());
    step(30);  // 0.5 s into the 0.7 s animation
    tapSlot(4);
    EXPECT_EQ(selected().id, "24");
    settle();
    EXPECT_TRUE(panel->isReady());
    pick(4);
    EXPECT_EQ(selected().id, "19");
}

TEST_F(PlayerSelectTest, ThePageButtonsStopAtTheFirstAndTheThirdPage) {
    open();
    tap(panel->getPreviousPageButton());
    EXPECT_EQ(panel->getPage(), 0);
    for (int i = 0; i < 4; ++i) tap(panel->getNextPageButton());
    EXPECT_EQ(panel->getPage(), 2);
    EXPECT_FALSE(panel->getEquipMark()->isVisible());
    for (int s = 0; s < 9; ++s) EXPECT_TRUE(panel->getSlots()[s].head->isGray());
    tap(panel->getPreviousPageButton());
    EXPECT_EQ(panel->getPage(), 1);
}

TEST_F(PlayerSelectTest, EquippingMovesTheMarkTheStoreAndTheTopBarsHead) {
    setCoins(1600);
    open();
    ASSERT_NE(panel->getTopUI(), nullptr);
    EXPECT_EQ(panel->getTopUI()->getHeadImagePath(), "player/player0/stay0.png");
    pick(1);
    pressAction();  // buy id 18
    settle();
    ASSERT_EQ(panel->getActionMode(), PlayerSelect::kEquip);
    pressAction();  // equip it
    EXPECT_EQ(storedStatus(18), "equip");
    EXPECT_EQ(storedStatus(0), "unlock");
    EXPECT_EQ(storedCount("equip"), 1);
    EXPECT_EQ(panel->getTopUI()->getHeadImagePath(), "player/player18/stay0.png");
    EXPECT_EQ(panel->getEquipMark()->getPosition(),
              panel->getSlots()[1].button->getPosition() + eng::Vec2(60.f, 60.f));
    settle();
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kEquipped);
    EXPECT_FALSE(panel->getActionButton()->isEnabled());
    pick(0);
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kEquip);
    pressAction();
    EXPECT_EQ(storedStatus(0), "equip");
    EXPECT_EQ(storedCount("equip"), 1);
}

TEST_F(PlayerSelectTest, TheTopBarsBackClosesThePanelThroughTheOwnersCallback) {
    int closed = 0;
    open();
    panel->setCloseCallback([&] { ++closed; });
    ASSERT_EQ(panel->getTopUI()->getLayerID(), TopUI::kPlayerSelect);
    tap(panel->getTopUI()->getHeadButton());  // the head does nothing here
    EXPECT_EQ(closed, 0);
    tap(panel->getTopUI()->getBackButton());
    step();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// Whatever the order of taps: one character equipped, coins never below 0, and every coin
// spent bought a character.
TEST_F(PlayerSelectTest, RandomTapsKeepTheSaveSound) {
    const int start = 9000;
    setCoins(start);
    open();
    eng::seedRandom(12345);
    std::vector<eng::Node*> targets = {panel->getPreviousPageButton(), panel->getNextPageButton(),
                                       panel->getActionButton(), panel->getTopUI()->getHeadButton()};
    for (const auto& slot : panel->getSlots()) targets.push_back(slot.button);
    for (int i = 0; i < 400; ++i) {
        tap(targets[eng::randomRange(0, static_cast<int>(targets.size()) - 1)]);
        step(eng::randomRange(0, 40));
        ASSERT_EQ(storedCount("equip"), 1);
        ASSERT_GE(hub->coin, 0);
        ASSERT_EQ(storedCoins(), std::to_string(hub->coin));
    }
    int spent = start - hub->coin, bought = 27 - storedCount("lock") - 1;
    EXPECT_GT(bought, 0);
    EXPECT_GE(spent, bought * 1600);
    EXPECT_LE(spent, bought * 3200);
}

}  // namespace

namespace {

// With keys alone: pick a head, walk to the action button and buy, turn the page. Every press
// is the button's tap (its sound, its checks).
TEST_F(PlayerSelectTest, KeysPickAHeadBuyItAndTurnThePage) {
    setCoins(1600);
    open();
    KeyFocus* focus = panel->getKeyFocus();
    ASSERT_NE(focus, nullptr);
    press(eng::KeyCode::RIGHT_ARROW);  // shows it on the head in the preview
    EXPECT_EQ(focus->focused()->target, panel->getSlots()[0].button);
    press(eng::KeyCode::RIGHT_ARROW);
    press(eng::KeyCode::SPACE);
    settle();
    EXPECT_EQ(selected().id, "18");
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kBuy);

    // Down twice to the last row, then right past the heads to the action button.
    press(eng::KeyCode::DOWN_ARROW);
    press(eng::KeyCode::PAD_DOWN);
    EXPECT_EQ(focus->focused()->target, panel->getSlots()[7].button);
    press(eng::KeyCode::RIGHT_ARROW);
    press(eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(focus->focused()->target, panel->getActionButton());
    press(eng::KeyCode::ENTER);
    settle();
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(storedStatus(18), "unlock");
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kEquip);
    press(eng::KeyCode::ENTER);
    settle();
    EXPECT_EQ(storedStatus(18), "equip");
    EXPECT_EQ(panel->getActionMode(), PlayerSelect::kEquipped);
    EXPECT_FALSE(focus->getFrame()->isVisible()) << "the equipped button cannot be pressed";

    // Up to the middle row and right to its end: the next page.
    press(eng::KeyCode::UP_ARROW);
    press(eng::KeyCode::RIGHT_ARROW);
    press(eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(focus->focused()->target, panel->getNextPageButton());
    press(eng::KeyCode::ENTER);
    EXPECT_EQ(panel->getPage(), 1);
}

}  // namespace

namespace {

// WCAG's contrast ratio of two colours (1 to 21; 3 is the least for large text).
double contrast(uint32_t rgbaA, uint32_t rgbaB) {
    auto luminance = [](uint32_t rgba) {
        auto channel = [](uint32_t v) {
            const double c = double(v & 0xFF) / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgba >> 24) + 0.7152 * channel(rgba >> 16) + 0.0722 * channel(rgba >> 8);
    };
    const double a = luminance(rgbaA), b = luminance(rgbaB);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The name and the description stand on the light information backing: their text colour must
// stand out from the backing's pixels under them.
TEST_F(PlayerSelectTest, TheNameAndTheDescriptionCanBeRead) {
    open();
    auto backing =
        eng::Image::fromPath(eng::FileUtils::getInstance()->fullPathForFilename("menu/playerInfoBottom.png"));
    ASSERT_TRUE(backing);
    // The backing stands centred at (1035, 270); image rows run from the top.
    const eng::Vec2 origin(1035.f - backing->getWidth() / 2.f, 270.f + backing->getHeight() / 2.f);
    for (const eng::Label* label : {panel->getNameLabel(), panel->getDescriptionLabel()}) {
        ASSERT_NE(label, nullptr);
        const eng::Color4B c = label->getTextColor();
        const uint32_t text = uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | 0xFF;
        const eng::Rect box = label->getBoundingBox();
        for (float fx : {0.25f, 0.5f, 0.75f}) {
            const eng::Vec2 at(box.getMinX() + box.size.width * fx, box.getMidY());
            const uint32_t under = backing->pixelAt(int(at.x - origin.x), int(origin.y - at.y));
            EXPECT_GE(contrast(text, under | 0xFF), 3.0)
                << label->getString() << " at (" << at.x << ", " << at.y << ")";
        }
    }
}

}  // namespace
