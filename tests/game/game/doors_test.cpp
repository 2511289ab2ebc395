// Exit doors and locked doors, played: a door for two is won 7/15 s after the second entry, a
// full door still takes whoever touches it (and the level fails when another door is left
// waiting), and a locked door stands until a player with its kind of key touches it.
#include "engine/render/LabelAtlas.h"
#include "game/DoorManager.h"
#include "game/DoorObject.h"
#include "game/LevelOutcome.h"
#include "game/NeedKeysDoor.h"
#include "tests/game/game/LevelObjectsSupport.h"

namespace {

using eng::KeyCode;
using leveltest::kStandingY;
using leveltest::TestLevel;

// The entry timer: 7 frames of 1/15 s, 28 frames at 1/60 s.
constexpr int kEntryFrames = 28;
constexpr const char* kEnterSound = "sound/effect/playerEnterDoor.ogg";

struct CountingListener : LevelOutcomeListener {
    void gameOver() override { ++won; }
    void gameFailed() override { ++failed; }
    void chanceReplaceAction() override { ++chance; }
    int won = 0, failed = 0, chance = 0;
};

class Doors : public leveltest::ObjectsFixture {
protected:
    void TearDown() override {
        if (Global::hasInstance()) Global::getInstance()->levelOutcomeListener = nullptr;
        ObjectsFixture::TearDown();
    }
    DoorManager* doors() const { return layer()->getDoorManager(); }
    int alivePlayers() const {
        int n = 0;
        for (GamePlayer* p : manager()->getPlayerVector()) n += p->getStatus() == PLAYER_ALIVE;
        return n;
    }
    CountingListener listener;
};

TEST_F(Doors, DoorForTwoIsWonSevenFifteenthsOfASecondAfterTheSecondEntry) {
    TestLevel level;
    level.spawns = {{100, kStandingY}, {200, kStandingY}};
    level.objects = {{"door", 600, 40, "", {{"enter", "2"}}}};
    ASSERT_NE(start(level), nullptr);
    Global::getInstance()->levelOutcomeListener = &listener;
    DoorObject* door = doors()->getDoorVec()[0];
    EXPECT_EQ(door->getNeedPlayerEnterNum(), 2);

    // The front player goes in; the other stops short of the door and waits.
    press(KeyCode::RIGHT_ARROW);
    ASSERT_GT(stepUntil([&] { return alivePlayers() == 1; }, 120), 0);
    release(KeyCode::RIGHT_ARROW);
    EXPECT_EQ(door->getNeedPlayerEnterNum(), 1);
    EXPECT_EQ(door->getCountLabel()->getString(), "1");
    step(120);
    EXPECT_EQ(door->getNeedPlayerSecondEnterNum(), 1);  // the first entry's timer is done
    EXPECT_EQ(result(), LevelResult::Playing);
    EXPECT_FALSE(doors()->isWon());

    press(KeyCode::RIGHT_ARROW);
    ASSERT_GT(stepUntil([&] { return alivePlayers() == 0; }, 120), 0);
    // Full now, but the win waits for the second entry's timer; meanwhile both players are
    // gone, which is not a failure.
    EXPECT_EQ(door->getNeedPlayerEnterNum(), 0);
    EXPECT_TRUE(doors()->isWon());
    EXPECT_EQ(audio->count(kEnterSound), 2u);
    const int frames = stepUntil([&] { return result() != LevelResult::Playing; }, 60);
    EXPECT_EQ(frames, kEntryFrames);
    EXPECT_EQ(result(), LevelResult::Won);
    for (GamePlayer* p : manager()->getPlayerVector()) EXPECT_EQ(p->getStatus(), PLAYER_GONE);
    step(60);
    EXPECT_EQ(listener.won, 1);
    EXPECT_EQ(listener.failed + listener.chance, 0);
}

// Door A takes one player, door B far behind it another. Both players walk into A: the second
// finds it full, is taken all the same, and with nobody left for B the level fails, once, by
// the next-chance flow when a restart chance is left.
TEST_F(Doors, FullDoorStillTakesThePlayerAndTheLevelFailsWhileAnotherDoorWaits) {
    for (int chances : {0, 2}) {
        SCOPED_TRACE(chances);
        TestLevel level;
        level.spawns = {{100, kStandingY}, {200, kStandingY}};
        level.objects = {{"door", 500, 40, "", {{"enter", "1"}}}, {"door", 1150, 40, "", {{"enter", "1"}}}};
        ASSERT_NE(start(level), nullptr);
        Global::getInstance()->restartChance = chances;
        listener = {};
        Global::getInstance()->levelOutcomeListener = &listener;
        DoorObject* a = doors()->getDoorVec()[0];
        DoorObject* b = doors()->getDoorVec()[1];
        press(KeyCode::RIGHT_ARROW);
        ASSERT_GT(stepUntil([&] { return alivePlayers() == 1; }, 120), 0);
        EXPECT_EQ(a->getNeedPlayerEnterNum(), 0);
        ASSERT_GT(stepUntil([&] { return alivePlayers() == 0; }, 120), 0);
        EXPECT_EQ(a->getNeedPlayerEnterNum(), 0);  // not below 0
        EXPECT_EQ(a->getCountLabel()->getString(), "0");
        EXPECT_EQ(b->getNeedPlayerEnterNum(), 1);
        EXPECT_EQ(audio->count(kEnterSound), 2u);
        ASSERT_GT(stepUntil([&] { return result() != LevelResult::Playing; }, 60), 0);
        EXPECT_EQ(result(), LevelResult::Failed);
        EXPECT_EQ(Global::getInstance()->gameScene->getLevelOutcome().chanceLeft, chances > 0);
        step(120);
        EXPECT_EQ(listener.chance, chances > 0 ? 1 : 0);
        EXPECT_EQ(listener.failed, chances > 0 ? 0 : 1);
        EXPECT_EQ(listener.won, 0);
        TearDown();
        SetUp();
    }
}

// A gold locked door across the floor (vertical) or over a shaft in a ceiling (horizontal), and
// a key of some kind, or none, where the player starts.
struct LockedCase {
    const char* what;
    const char* direction;
    const char* key;  // "" for none
    bool opens;
};

const LockedCase kLockedCases[] = {
    {"wall, no key", "vertical", "", false},
    {"wall, silver key", "vertical", "silver", false},
    {"wall, gold key", "vertical", "gold", true},
    {"hatch, no key", "horizontal", "", false},
    {"hatch, copper key", "horizontal", "copper", false},
    {"hatch, gold key", "horizontal", "gold", true},
};

class LockedDoors : public Doors, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(LockedDoors, BlockWithoutTheMatchingKeyAndOpenWithIt) {
    const LockedCase& c = GetParam();
    const bool wall = std::string(c.direction) == "vertical";
    TestLevel level;
    // The door's centre is 3 pixels left of its object: the wall at x 500 standing on the
    // floor, the hatch at x 440 filling a gap of a ceiling 150 pixels up.
    const eng::Vec2 doorAt = wall ? eng::Vec2(503, 80) : eng::Vec2(443, 180);
    const float x = wall ? 300.f : 440.f;
    level.spawns = {{x, kStandingY}};
    if (*c.key) level.objects.push_back({"key", x, 70, c.key});
    level.objects.push_back({"keyDoor", doorAt.x, doorAt.y, "gold", {{"direction", c.direction}}});
    level.objects.push_back({"door", 1200, 40, "", {{"enter", "1"}}});
    if (!wall) level.terrain = {{0, 150, 400, 60}, {480, 150, 800, 60}};
    ASSERT_NE(start(level), nullptr);
    const int bodies = world()->GetBodyCount();
    step(2);
    EXPECT_EQ(player()->getPlayerKeyType(), *c.key ? c.key : "no");

    float reach = 0.f;  // how far the player gets: right for the wall, up for the hatch
    press(wall ? KeyCode::RIGHT_ARROW : KeyCode::UP_ARROW);
    for (int i = 0; i < 90; ++i) {
        step();
        const eng::Vec2 p = player()->getPixelPosition();
        reach = std::max(reach, wall ? p.x : p.y);
    }
    const auto& locked = doors()->getKeyDoorVec();
    if (c.opens) {
        EXPECT_TRUE(locked.empty());
        EXPECT_EQ(world()->GetBodyCount(), bodies - 1);
        EXPECT_EQ(player()->getPlayerKeyType(), "no");
        // Through where the door stood: past the wall, or head and shoulders up into the shaft.
        EXPECT_GT(reach, wall ? 600.f : 135.f);
    } else {
        ASSERT_EQ(locked.size(), 1u);
        EXPECT_EQ(locked[0]->getStatus(), 1);
        EXPECT_EQ(world()->GetBodyCount(), bodies);
        EXPECT_EQ(player()->getPlayerKeyType(), *c.key ? c.key : "no") << "a key of another kind stays";
        // Stopped by the door's body: the wall is 67.5 wide, the hatch 67.5 high.
        if (wall)
            EXPECT_LT(reach, 500.f - 33.75f - 25.f);
        else
            EXPECT_LT(reach, 180.f - 33.75f - 29.f);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LockedDoors, ::testing::ValuesIn(kLockedCases),
                         [](const ::testing::TestParamInfo<LockedCase>& param) {
                             std::string name;
                             for (const char* p = param.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
