// The key highlight of the menus: how the arrows move it along and between rows, what Enter
// presses, what it steps over, the repeat of a held arrow, and the frame that follows its item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/KeyFocus.h"
#include "core/PanelSupport.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Button.h"
#include "tests/game/menu/PanelTestSupport.h"

namespace {

using eng::KeyCode;

// Five buttons in two rows:   a   b   c      (y 500; x 200, 500, 800)
//                              d       e     (y 200; x 250, 900)
class KeyFocusTest : public paneltest::PanelFixture {
protected:
    // The base SetUp must run first, because the buttons and the highlight are added to its scene.
    // The rows given to setRows match the drawing above, so row 0 is a, b, c and row 1 is d, e.
    void SetUp() override {
        PanelFixture::SetUp();
        const eng::Vec2 at[] = {{200, 500}, {500, 500}, {800, 500}, {250, 200}, {900, 200}};
        for (int i = 0; i < 5; ++i) {
            eng::ui::Button* b = panel::makeButton(
                "menu/closeButton.png", "", "", [this, i](eng::Ref*, eng::ui::TouchEventType type) {
                    // Each touch event is noted as the button's letter and a sign: + for began, !
                    // for ended, ? for anything else. A full press of b therefore reads "b+",
                    // "b!".
                    taps.push_back(std::string(1, char('a' + i)) +
                                   (type == eng::ui::TouchEventType::BEGAN   ? "+"
                                    : type == eng::ui::TouchEventType::ENDED ? "!"
                                                                             : "?"));
                });
            ASSERT_NE(b, nullptr);
            b->setPosition(at[i]);
            scene->addChild(b);
            buttons.push_back(b);
        }
        focus = KeyFocus::create();
        ASSERT_NE(focus, nullptr);
        scene->addChild(focus);
        focus->setRows({{item(0), item(1), item(2)}, {item(3), item(4)}});
        step();
    }
    KeyFocus::Item item(int i) { return KeyFocus::forButton(buttons[size_t(i)]); }
    // The letter of the framed button, or '-'.
    char at() const {
        // Compares the focused item's target with the buttons by pointer, so the letter shows
        // which button is framed whatever its row or column.
        const KeyFocus::Item* item = focus->focused();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (item && item->target == buttons[i]) return char('a' + i);
        return '-';
    }

    std::vector<eng::ui::Button*> buttons;
    std::vector<std::string> taps;
    KeyFocus* focus = nullptr;
};

// The first arrow only brings up the highlight on the first item and does not move it. Four
// presses to the right therefore give a, b, c and c again, as the row does not wrap round.
TEST_F(KeyFocusTest, TheFirstArrowShowsItAndTheNextOnesMoveIt) {
    EXPECT_FALSE(focus->isHighlightShown());
    EXPECT_FALSE(focus->getFrame()->isVisible());
    press(KeyCode::RIGHT_ARROW);
    EXPECT_TRUE(focus->isHighlightShown());
    EXPECT_EQ(at(), 'a');
    EXPECT_TRUE(focus->getFrame()->isVisible());
    press(KeyCode::RIGHT_ARROW);
    EXPECT_EQ(at(), 'b');
    press(KeyCode::RIGHT_ARROW);
    press(KeyCode::RIGHT_ARROW);
    EXPECT_EQ(at(), 'c') << "it stops at the end of the row";
    press(KeyCode::LEFT_ARROW);
    EXPECT_EQ(at(), 'b');
    EXPECT_TRUE(taps.empty()) << "moving presses nothing";
}

// Nearest is measured across the screen, not by column number. From c at x 800, e at 900 is 100
// away and d at 250 is 550 away, so e is taken although c is third in its row and e second.
TEST_F(KeyFocusTest, UpAndDownGoToTheNearestItemOfTheNextRow) {
    press(KeyCode::RIGHT_ARROW);
    press(KeyCode::RIGHT_ARROW);
    press(KeyCode::RIGHT_ARROW);
    ASSERT_EQ(at(), 'c');
    press(KeyCode::DOWN_ARROW);
    EXPECT_EQ(at(), 'e');
    press(KeyCode::LEFT_ARROW);
    EXPECT_EQ(at(), 'd');
    press(KeyCode::PAD_UP);
    EXPECT_EQ(at(), 'a');
    press(KeyCode::UP_ARROW);
    EXPECT_EQ(at(), 'a') << "no row above";
    press(KeyCode::PAD_DOWN);
    EXPECT_EQ(at(), 'd');
}

TEST_F(KeyFocusTest, DisabledAndHiddenButtonsAreSteppedOver) {
    buttons[1]->setEnabled(false);
    buttons[4]->setVisible(false);
    press(KeyCode::RIGHT_ARROW);
    press(KeyCode::RIGHT_ARROW);
    EXPECT_EQ(at(), 'c');
    // By distance e would be next, as in the test before, but a hidden button is no candidate and
    // d is the only one left in that row.
    press(KeyCode::DOWN_ARROW);
    EXPECT_EQ(at(), 'd') << "e is hidden";
    // A row with nothing usable is passed over.
    buttons[0]->setEnabled(false);
    buttons[2]->setEnabled(false);
    // All of a, b and c are disabled by now and there is no row beyond them, so the highlight
    // stays where it was.
    press(KeyCode::UP_ARROW);
    EXPECT_EQ(at(), 'd');
}

TEST_F(KeyFocusTest, EnterAndSpacePressAsATapDoes) {
    press(KeyCode::RIGHT_ARROW);
    press(KeyCode::RIGHT_ARROW);
    press(KeyCode::ENTER);
    EXPECT_EQ(taps, (std::vector<std::string>{"b+", "b!"}));
    press(KeyCode::DOWN_ARROW);
    press(KeyCode::SPACE);
    EXPECT_EQ(taps, (std::vector<std::string>{"b+", "b!", "d+", "d!"}));
    // A button disabled under the highlight takes the press as a disabled button takes a tap.
    buttons[3]->setEnabled(false);
    // Nothing is added to taps and the frame hides, but the row and column are kept. That is why
    // the next arrow goes from d to e and does not start again at a.
    press(KeyCode::ENTER);
    EXPECT_EQ(taps.size(), 4u);
    EXPECT_FALSE(focus->getFrame()->isVisible());
    press(KeyCode::RIGHT_ARROW);
    EXPECT_EQ(at(), 'e') << "the arrows go on from where it stood";
}

TEST_F(KeyFocusTest, AFirstEnterPressesWhereItStartsUnlessThatCannotBeUsed) {
    // startAt returns a row and a column, both counted from 0, so {1, 1} is e, which is then
    // disabled.
    focus->startAt = [] { return std::pair{1, 1}; };
    buttons[4]->setEnabled(false);
    press(KeyCode::ENTER);
    EXPECT_TRUE(focus->isHighlightShown());
    EXPECT_TRUE(taps.empty()) << "its start cannot be used: it only shows, on the first usable item";
    EXPECT_EQ(at(), 'a');

    KeyFocus* other = KeyFocus::create();
    scene->addChild(other);
    other->setRows({{item(0), item(1)}, {item(3), item(4)}});
    // Here the start is b, which can be used, so a single Enter both shows the highlight and
    // presses the button.
    other->startAt = [] { return std::pair{0, 1}; };
    // The first highlight is taken out so that only the new one is there to answer Enter.
    focus->removeFromParent();
    step();
    press(KeyCode::ENTER);
    EXPECT_EQ(taps, (std::vector<std::string>{"b+", "b!"}));
}

TEST_F(KeyFocusTest, AHeldArrowRepeatsAndStopsWhenReleased) {
    std::vector<KeyFocus::Item> row;
    // The three buttons are repeated to make a row of 12, long enough that a held arrow does not
    // reach its end. Since one button stands in several columns, the checks use getColumn instead
    // of the letter.
    for (int i = 0; i < 12; ++i) row.push_back(item(i % 3));
    focus->setRows({row});
    press(KeyCode::RIGHT_ARROW);  // shows it on the first
    // Only the key going down is queued, so the arrow counts as held until the matching call with
    // false.
    director->queueKey(KeyCode::RIGHT_ARROW, true);
    step();
    EXPECT_EQ(focus->getColumn(), 1);
    step(17);
    EXPECT_EQ(focus->getColumn(), 1) << "no repeat in the first 0.3 s";
    step(6);
    EXPECT_EQ(focus->getColumn(), 2) << "the first repeat by 0.4 s";
    // This makes 60 steps, one second, since the key went down. Repeats at 0.35, 0.45 and so on up
    // to 0.95 s are seven, which added to column 1 give 8; one either way is allowed for frame
    // timing.
    step(36);
    // One held second: the repeats at 0.35 s and about every 0.1 s after it (a repeat waits
    // for the frame that reaches it).
    EXPECT_NEAR(focus->getColumn(), 8, 1);
    const int column = focus->getColumn();
    director->queueKey(KeyCode::RIGHT_ARROW, false);
    step(60);
    EXPECT_EQ(focus->getColumn(), column);
}

TEST_F(KeyFocusTest, WhileSuspendedTheKeysPassAndTheFrameHides) {
    bool panelOpen = false;
    focus->suspended = [&panelOpen] { return panelOpen; };
    int passed = 0;
    auto* below = eng::Node::create();
    scene->addChild(below, -1);
    // This listener sits below the highlight and counts the keys that the highlight lets through.
    panel::listenKeys(
        below,
        [&passed](eng::KeyCode, bool pressed) {
            // Adds 1 for a key going down and 0 for its release, so the 2 expected below stands
            // for one arrow and one Enter.
            passed += pressed;
            return true;
        },
        false);
    press(KeyCode::RIGHT_ARROW);
    EXPECT_EQ(passed, 0);
    EXPECT_TRUE(focus->getFrame()->isVisible());
    panelOpen = true;
    step();
    EXPECT_FALSE(focus->getFrame()->isVisible());
    press(KeyCode::RIGHT_ARROW);
    press(KeyCode::ENTER);
    EXPECT_EQ(passed, 2);
    EXPECT_EQ(at(), 'a');
    EXPECT_TRUE(taps.empty());
    panelOpen = false;
    // The highlight kept its place while suspended: the first arrow afterwards moves it from a to
    // b and does not merely show it again.
    press(KeyCode::RIGHT_ARROW);
    EXPECT_EQ(at(), 'b');
}

// The frame goes round its button wherever the button stands, turned or scaled, and keeps to
// it when the button moves.
TEST_F(KeyFocusTest, TheFrameFollowsItsItem) {
    // Measures the smallest upright box round all vertices of the drawn frame, which is compared
    // below with the button's box in world coordinates.
    auto frameBox = [this] {
        const auto& v = focus->getFrame()->getVertices();
        float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
        for (const eng::Vertex& p : v) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        return eng::Rect{minX, minY, maxX - minX, maxY - minY};
    };
    press(KeyCode::RIGHT_ARROW);
    // Round 0 takes the button as placed, round 1 turns it by 30 degrees, and round 2 halves and
    // moves it while it is still turned.
    for (int round = 0; round < 3; ++round) {
        eng::ui::Button* b = buttons[0];
        if (round == 1) b->setRotation(30.f);
        if (round == 2) {
            b->setScale(0.5f);
            b->setPosition(700.f, 300.f);
        }
        // The frame is looked at only after a step, which gives the highlight one frame to follow
        // the change.
        step();
        const eng::Rect button = b->getParent()->getNodeToWorldTransform().applyToRect(b->getBoundingBox());
        const eng::Rect frame = frameBox();
        EXPECT_LT(frame.getMinX(), button.getMinX()) << round;
        EXPECT_GT(frame.getMaxX(), button.getMaxX()) << round;
        EXPECT_LT(frame.getMinY(), button.getMinY()) << round;
        EXPECT_GT(frame.getMaxY(), button.getMaxY()) << round;
        EXPECT_LT(frame.getMaxX() - button.getMaxX(), 30.f) << round << ": close round it";
    }
}

}  // namespace
