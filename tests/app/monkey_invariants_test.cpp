// What the monkey checks after every frame: a save that breaks a rule is named for the rule
// it breaks, a change made by another connection to the file is seen at once, and the panels
// on screen may lie one over another but never side by side.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "MonkeyInvariants.h"
#include "MonkeyScreen.h"
#include "core/Global.h"
#include "engine/core/Node.h"
#include "tests/game/core/HubTestSupport.h"

namespace {

using State = MonkeyInvariants::SaveState;

// A save as the first run writes it.
State freshSave() {
    State s;
    s.characterStatus.assign(27, "lock");
    s.characterStatus[0] = "equip";
    s.levels.assign(76, {"lock", 0});
    s.levels[0].first = "unlock";
    s.counters = {{"coin", "0"},          {"LastTimeForBody", "0"},   {"continueLoginDayNum", "0"},
                  {"lastLoginDay", "0"},  {"bodyPowerNum", "30"},     {"myStarNum", "0"},
                  {"unlockChapter", "1"}, {"unlimitTargetTime", "0"}, {"isUnlimitBodyPower", "0"},
                  {"lastLimitTime", "0"}, {"limitRestartCount", "2"}};
    return s;
}

void setCounter(State& s, const std::string& key, const std::string& value) {
    for (auto& [k, v] : s.counters)
        if (k == key) v = value;
}

struct SaveCase {
    const char* name;
    std::function<void(State&)> change;
    const char* broken;  // the start of the message; empty: the save is sound
};

const SaveCase kSaveCases[] = {
    {"fresh", [](State&) {}, ""},
    {"two levels won in order",
     [](State& s) {
         s.levels[0] = {"unlock", 3};
         s.levels[1] = {"unlock", 1};
         s.levels[2].first = "unlock";
     },
     ""},
    {"a level won with no star has opened the next", [](State& s) { s.levels[1].first = "unlock"; }, ""},
    {"two equipped", [](State& s) { s.characterStatus[5] = "equip"; }, "2 characters are equipped"},
    {"none equipped", [](State& s) { s.characterStatus[0] = "unlock"; }, "0 characters are equipped"},
    {"an unknown status", [](State& s) { s.characterStatus[3] = "owned"; }, "character 3 has the status"},
    {"a character missing", [](State& s) { s.characterStatus.pop_back(); }, "the save holds 26 characters"},
    {"a level out of order", [](State& s) { s.levels[2].first = "unlock"; },
     "level 3 is unlocked while level 2 before it is locked"},
    {"stars on a locked level", [](State& s) { s.levels[4].second = 1; },
     "level 5 is locked but has 1 stars"},
    {"won but the next still locked", [](State& s) { s.levels[0].second = 2; },
     "level 1 was won with 2 stars but level 2 is still locked"},
    {"four stars", [](State& s) { s.levels[0].second = 4; }, "level 1 has 4 stars"},
    {"negative coins", [](State& s) { setCounter(s, "coin", "-1"); }, "the save holds -1 coins"},
    {"negative stars", [](State& s) { setCounter(s, "myStarNum", "-3"); },
     "the save holds a star balance of -3"},
    {"stamina over the cap", [](State& s) { setCounter(s, "bodyPowerNum", "31"); },
     "the save holds a stamina of 31"},
    {"stamina below zero", [](State& s) { setCounter(s, "bodyPowerNum", "-1"); },
     "the save holds a stamina of -1"},
    {"unlimited stamina may pass the cap",
     [](State& s) {
         setCounter(s, "bodyPowerNum", "45");
         setCounter(s, "isUnlimitBodyPower", "1");
     },
     ""},
    {"coins not a number", [](State& s) { setCounter(s, "coin", "12x"); }, "coin is \"12x\", not a number"},
    {"a counter missing", [](State& s) { s.counters.pop_back(); },
     "the counter limitRestartCount is in the save 0"},
    {"five chapters", [](State& s) { setCounter(s, "unlockChapter", "5"); },
     "the save holds 5 unlocked chapters"},
};

TEST(MonkeyInvariants, EachBrokenRuleOfTheSaveIsNamed) {
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.name);
        State s = freshSave();
        c.change(s);
        const std::string why = MonkeyInvariants::checkSave(s);
        if (std::string(c.broken).empty())
            EXPECT_EQ(why, "");
        else
            EXPECT_EQ(why.rfind(c.broken, 0), 0u) << why;
    }
}

TEST(MonkeyInvariants, StarsAreSpentOnChaptersOrEarnedInLevelsAndNeverMadeUp) {
    State s = freshSave();
    const int start = MonkeyInvariants::starLedger(s);
    // 3 + 2 stars earned, all still in the balance.
    s.levels[0].second = 3;
    s.levels[1] = {"unlock", 2};
    setCounter(s, "myStarNum", "5");
    EXPECT_EQ(MonkeyInvariants::starLedger(s), start);
    // 35 earned, 30 spent on chapter 2: 5 left.
    s.levels[2] = {"unlock", 30};  // (out of range, but the ledger only adds)
    setCounter(s, "unlockChapter", "2");
    EXPECT_EQ(MonkeyInvariants::starLedger(s), start);
    // A balance that grew by itself.
    setCounter(s, "myStarNum", "6");
    EXPECT_NE(MonkeyInvariants::starLedger(s), start);
}

TEST(MonkeyInvariants, PanelsMayLieOneOverAnotherButNotSideBySide) {
    eng::Node* root = eng::Node::create();
    eng::Node* confirmation = eng::Node::create();
    eng::Node* stamina = eng::Node::create();
    eng::Node* sibling = eng::Node::create();
    root->addChild(confirmation);
    confirmation->addChild(stamina);
    root->addChild(sibling);

    MonkeyView view;
    view.screen = "chapter wheel";
    view.screenLayers = 1;
    view.panels = {confirmation, stamina};
    view.panelNames = {"confirmation", "stamina panel"};
    EXPECT_EQ(MonkeyInvariants::checkView(view, nullptr), "");

    view.panels = {confirmation, sibling};
    view.panelNames = {"confirmation", "video coins"};
    EXPECT_EQ(MonkeyInvariants::checkView(view, nullptr),
              "the confirmation and the video coins panels are open side by side");

    view.panels = {confirmation, stamina};
    view.panelNames = {"stamina panel", "stamina panel"};
    EXPECT_EQ(MonkeyInvariants::checkView(view, nullptr), "two stamina panel panels are open at once");

    view.panels.clear();
    view.panelNames.clear();
    view.screenLayers = 2;
    EXPECT_EQ(MonkeyInvariants::checkView(view, nullptr), "the running scene holds 2 screens, not one");
    view.screenLayers = 1;
    view.hostDialogs = {"exit dialog", "video"};
    EXPECT_EQ(MonkeyInvariants::checkView(view, nullptr), "the exit dialog and the video show at once");
    view.hostDialogs.clear();
    view.screen = "none";
    EXPECT_EQ(MonkeyInvariants::checkView(view, nullptr), "no scene is running");
}

class MonkeyInvariantsOnAFile : public hubtest::HubFixture {};

// The checks read the real file, on a connection of their own, and see a change made by any
// other connection in the next check; the hub must agree with the file.
TEST_F(MonkeyInvariantsOnAFile, AChangeToTheFileIsSeenAtTheNextCheck) {
    Global* hub = Global::getInstance();  // the first run writes the save
    MonkeyInvariants checks(savePath);
    MonkeyView view;
    view.screen = "chapter wheel";
    view.screenLayers = 1;
    EXPECT_EQ(checks.check(hub, view), "");
    EXPECT_EQ(checks.check(hub, view), "");

    hubtest::exec(savePath, "update playerVirtue set status = 'equip' where id = '4'");
    EXPECT_EQ(checks.check(hub, view), "2 characters are equipped, not exactly one");
    hubtest::exec(savePath, "update playerVirtue set status = 'lock' where id = '4'");
    EXPECT_EQ(checks.check(hub, view), "");

    // The file and the hub part: a screen changed one of them only.
    hubtest::exec(savePath, "update keyAndValue set value = '500' where key = 'coin'");
    EXPECT_EQ(checks.check(hub, view), "the hub's coins is 0 but the save holds 500");
    hub->coin = 500;
    EXPECT_EQ(checks.check(hub, view), "");
    hub->passDataCache[1][0] = "unlock";
    EXPECT_EQ(checks.check(hub, view),
              "the hub has level 2 as unlock with 0 stars but the save as lock with 0 stars");
    hub->passDataCache[1][0] = "lock";

    // Stars that appear from nowhere (the level and the balance in step, the chapter cost not).
    hubtest::exec(savePath, "update keyAndValue set value = '2' where key = 'unlockChapter'");
    hub->unlockChapter = 2;
    EXPECT_EQ(checks.check(hub, view).rfind("stars came from nowhere", 0), 0u);
}

}  // namespace
