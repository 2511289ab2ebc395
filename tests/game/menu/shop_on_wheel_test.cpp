// The character selection and the lottery opened from the chapter wheel, over its frozen
// screenshot, and the wheel coming back when they close.
#include <gtest/gtest.h>

#include "economy/TopUI.h"
#include "engine/core/Director.h"
#include "menu/LotteryLayer.h"
#include "menu/PlayerSelect.h"
#include "menu/SelectPassRotate.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

class ShopOnWheel : public menutest::MenuFixture {};

// The wheel is only hidden while the machine is open, so the same pointer is valid afterwards. A
// pending panel of -1 shows that no request is left over that could open a panel again.
TEST_F(ShopOnWheel, TheLotteryButtonOpensTheMachineAndBackBringsTheWheel) {
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(wheel->getLotteryButton(), nullptr);
    tap(menutest::worldOf(wheel->getLotteryButton()));
    step(3);
    auto* machine = menutest::findNode<LotteryLayer>(running());
    ASSERT_NE(machine, nullptr);
    EXPECT_FALSE(wheel->isVisible());
    tap(menutest::worldOf(machine->getTopUI()->getBackButton()));
    step(2);
    EXPECT_EQ(menutest::findNode<LotteryLayer>(running()), nullptr);
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_EQ(wheel->getPendingPanel(), -1);
}

// The head button replaces the machine instead of stacking the selection on it. The wheel stays
// hidden through the swap, and Back from the selection leads to the wheel, not to the machine.
TEST_F(ShopOnWheel, TheMachinesHeadSwapsItForTheSelectionWhichClosesBackToTheWheel) {
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    tap(menutest::worldOf(wheel->getLotteryButton()));
    step(3);
    auto* machine = menutest::findNode<LotteryLayer>(running());
    ASSERT_NE(machine, nullptr);
    tap(menutest::worldOf(machine->getTopUI()->getHeadButton()));
    step();
    EXPECT_EQ(menutest::findNode<LotteryLayer>(running()), nullptr);
    auto* select = menutest::findNode<PlayerSelect>(running());
    ASSERT_NE(select, nullptr);
    EXPECT_FALSE(wheel->isVisible());
    tap(menutest::worldOf(select->getTopUI()->getBackButton()));
    step(2);
    EXPECT_EQ(menutest::findNode<PlayerSelect>(running()), nullptr);
    EXPECT_TRUE(wheel->isVisible());
    EXPECT_EQ(wheel->getPendingPanel(), -1);
}

TEST_F(ShopOnWheel, ACharacterEquippedInTheSelectionShowsOnTheWheelsTopBar) {
    Global::getInstance();  // the save file exists
    // Owned but not equipped, so the action button will offer equipping without any coins. This
    // must be in the save file before the selection reads its records.
    hubtest::exec(savePath, "update playerVirtue set status = 'unlock' where id = '18'");
    SelectPassRotate* wheel = openWheel();
    ASSERT_NE(wheel, nullptr);
    tap(menutest::worldOf(wheel->getTopUI()->getHeadButton()));
    step(40);
    auto* select = menutest::findNode<PlayerSelect>(running());
    ASSERT_NE(select, nullptr);
    int position = 0;
    while (select->records()[position].id != "18") ++position;
    // The position in the sorted list gives page and slot: with nine slots a page, position 10
    // needs one page turn and then slot 1.
    for (int page = 0; page < position / PlayerSelect::kSlotsPerPage; ++page)
        tap(menutest::worldOf(select->getNextPageButton()));
    tap(menutest::worldOf(select->getSlots()[position % PlayerSelect::kSlotsPerPage].button));
    // 45 frames are 0.75 s, enough for the action button's 0.7 s animation; a press before its end
    // would not count.
    step(45);
    ASSERT_EQ(select->getActionMode(), PlayerSelect::kEquip);
    tap(menutest::worldOf(select->getActionButton()));
    // Closes the panel directly, without the Back button. The wheel's top bar must still pick up
    // the new head, although it was built before the change.
    select->closePlayerSelect();
    step(2);
    EXPECT_EQ(wheel->getTopUI()->getHeadImagePath(), "player/player18/stay0.png");
}

}  // namespace
