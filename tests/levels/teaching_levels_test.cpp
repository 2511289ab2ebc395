// The teaching levels' committed replays use what each level teaches: they do not win by a way
// round it. Each test plays the level's winning replay and watches the objects it is about.
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/DoorManager.h"
#include "game/DoorObject.h"
#include "game/GamePhysics.h"
#include "game/MoveObstacle.h"
#include "game/MoveableObstacle.h"
#include "game/MoveableSwitch.h"
#include "game/MoveableSwitchManager.h"
#include "game/NeedKeysDoor.h"
#include "game/ObstacleManager.h"
#include "game/PortalDoor.h"
#include "game/StingObstacle.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

class TeachingLevels : public leveltest::LevelFixture {
protected:
    // Plays level n's committed replay, calling `watch` after every frame; the replay must win
    // with three stars.
    void playWatching(int n, const std::function<void()>& watch) {
        auto replay = Replay::load(std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level" +
                                   std::to_string(n) + ".replay");
        ASSERT_TRUE(replay);
        ASSERT_NE(startLevel(n), nullptr);
        for (unsigned frame = 1; frame <= replay->lastFrame(); ++frame) {
            replay->queueFrame(frame);
            step();
            watch();
        }
        EXPECT_EQ(Replay::resultLine(), "result won stars 3");
    }
    ObstacleManager* obstacles() const { return layer()->getObstacleManager(); }
    static float metresToPixels(float m) { return m * gamephysics::kPixelsPerMetre; }
    // The gap between two rectangles (0 when they meet).
    static float gap(const eng::Rect& a, const eng::Rect& b) {
        const float dx = std::max({a.getMinX() - b.getMaxX(), b.getMinX() - a.getMaxX(), 0.f});
        const float dy = std::max({a.getMinY() - b.getMaxY(), b.getMinY() - a.getMaxY(), 0.f});
        return std::hypot(dx, dy);
    }
};

// Level 4: both locked doors, the vertical one and the horizontal hatch, are opened with keys.
TEST_F(TeachingLevels, Level4OpensAWallDoorAndAHatchWithTheirKeys) {
    std::set<std::string> directions;
    std::set<std::string> carried;
    playWatching(4, [&] {
        if (directions.empty())
            for (NeedKeysDoor* d : layer()->getDoorManager()->getKeyDoorVec())
                directions.insert(d->getDirection());
        for (GamePlayer* p : manager()->getPlayerVector()) carried.insert(p->getPlayerKeyType());
    });
    EXPECT_EQ(directions, (std::set<std::string>{"horizontal", "vertical"}));
    EXPECT_TRUE(layer()->getDoorManager()->getKeyDoorVec().empty());
    EXPECT_TRUE(carried.count("gold") && carried.count("silver"));
}

// Level 5 ("once") and level 11 ("continue", "repeat"): every switch is pressed and its blocks
// travel their rails; a lift of level 11 comes down while its plate is held and goes back up
// when the plate is let go, carrying the player up to the next ledge.
struct SwitchLevel {
    int level;
    std::set<std::string> pressTypes;
    bool lifts;  // its blocks must come back once the plate is let go
};

class SwitchLevels : public TeachingLevels, public ::testing::WithParamInterface<SwitchLevel> {};

TEST_P(SwitchLevels, ReplayPressesEverySwitchAndItsBlocksMove) {
    const SwitchLevel& c = GetParam();
    std::map<MoveableSwitch*, bool> pressed;
    std::map<MoveableObstacle*, float> start, lowest, highest;
    std::map<MoveableObstacle*, bool> releasedAfterMoving;
    float playerTop = 0.f;
    playWatching(c.level, [&] {
        for (MoveableSwitch* s : layer()->getMoveableSwitchManager()->getSwitchVec()) {
            pressed[s] = pressed[s] || s->isPressed();
            for (MoveableObstacle* b : s->getLinkedBlocks()) {
                const float y = metresToPixels(b->getB2Body()->GetPosition().y);
                if (!start.count(b)) start[b] = lowest[b] = highest[b] = y;
                lowest[b] = std::min(lowest[b], y);
                highest[b] = std::max(highest[b], y);
                if (!s->isPressed() && highest[b] - lowest[b] > 50.f) releasedAfterMoving[b] = true;
            }
        }
        if (GamePlayer* p = player()) playerTop = std::max(playerTop, p->getPixelPosition().y);
    });
    std::set<std::string> types;
    for (const auto& [s, was] : pressed) {
        EXPECT_TRUE(was) << "a switch the replay never pressed";
        types.insert(s->getPressType());
        EXPECT_FALSE(s->getLinkedBlocks().empty());
    }
    EXPECT_EQ(types, c.pressTypes);
    for (const auto& [b, y0] : start) {
        EXPECT_GT(highest[b] - lowest[b], 50.f) << "a block that never travelled its rail";
        if (c.lifts) {
            EXPECT_TRUE(releasedAfterMoving[b]) << "its plate was let go after it came down";
            EXPECT_NEAR(metresToPixels(b->getB2Body()->GetPosition().y), highest[b], 1.f) << "back up";
        }
    }
    if (c.lifts) {
        EXPECT_GT(playerTop, 400.f) << "the lifts carried the player up to the top ledge";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SwitchLevels,
                         ::testing::Values(SwitchLevel{5, {"once"}, false},
                                           SwitchLevel{11, {"continue", "repeat"}, true}),
                         [](const ::testing::TestParamInfo<SwitchLevel>& param) {
                             return "level" + std::to_string(param.param.level);
                         });

// Level 6: the player passes within a tile of spikes of every side (of the spikes as drawn),
// and never touches one.
TEST_F(TeachingLevels, Level6PassesSpikesOfEverySide) {
    std::map<std::string, float> nearest;
    playWatching(6, [&] {
        GamePlayer* p = player();
        if (!p || p->getStatus() != PLAYER_ALIVE) return;
        for (StingObstacle* s : obstacles()->getStingVec()) {
            EXPECT_FALSE(s->getStingRect().intersectsRect(p->getPlayerImpactRect())) << s->getSide();
            // The picture, turned to its side, centred on the node.
            eng::Size size = s->getChildren().front()->getContentSize();
            if (s->getSide() == "left" || s->getSide() == "right") size = eng::Size(size.height, size.width);
            const eng::Rect drawn(s->getPosition().x - size.width / 2, s->getPosition().y - size.height / 2,
                                  size.width, size.height);
            const float d = gap(drawn, p->getPlayerImpactRect());
            if (!nearest.count(s->getSide()) || d < nearest[s->getSide()]) nearest[s->getSide()] = d;
        }
    });
    ASSERT_EQ(nearest.size(), 4u);
    for (const auto& [side, d] : nearest) EXPECT_LT(d, 40.f) << side;
}

// Level 7: the player rides a moving platform.
TEST_F(TeachingLevels, Level7RidesTheMovingTerrain) {
    int framesRidden = 0;
    playWatching(7, [&] {
        GamePlayer* p = player();
        if (!p) return;
        for (MoveObstacle* m : obstacles()->getMoveObstacleVec()) {
            const b2Vec2 c = m->getB2Body()->GetPosition();
            const eng::Vec2 at = p->getPixelPosition();
            if (std::fabs(at.x - metresToPixels(c.x)) < 60.f &&
                std::fabs(at.y - (metresToPixels(c.y) + 20.f + 30.f)) < 2.f)
                ++framesRidden;
        }
    });
    EXPECT_GT(framesRidden, 20);
}

// Level 8: the player comes out of portals pushing it up, down, left and right, each portal of
// the level once.
TEST_F(TeachingLevels, Level8GoesThroughPortalsOfEveryPushDirection) {
    std::vector<std::string> outOf;
    eng::Vec2 last;
    bool started = false;
    playWatching(8, [&] {
        GamePlayer* p = player();
        if (!p) return;
        const eng::Vec2 now = p->getPixelPosition();
        if (started && (now - last).length() > 100.f) {
            PortalDoor* nearest = nullptr;
            for (PortalDoor* portal : obstacles()->getPortalDoorVec())
                if (!nearest || (portal->getPortalPosition() - now).length() <
                                    (nearest->getPortalPosition() - now).length())
                    nearest = portal;
            ASSERT_NE(nearest, nullptr);
            EXPECT_LT((nearest->getPortalPosition() - now).length(), 80.f);
            outOf.push_back(nearest->getPushDirection());
        }
        last = now;
        started = true;
    });
    EXPECT_EQ(outOf, (std::vector<std::string>{"pushRight", "pushUp", "pushDown", "pushLeft"}));
}

// Level 9: the first reverser swaps the controls and the second swaps them back.
TEST_F(TeachingLevels, Level9IsSwappedAndSwappedBack) {
    std::vector<bool> flags;
    playWatching(9, [&] {
        if (GamePlayer* p = player()) {
            const bool reversed = p->getIsPlayerReversedMoveForHorizontal();
            if (flags.empty() || flags.back() != reversed) flags.push_back(reversed);
        }
    });
    EXPECT_EQ(flags, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(obstacles()->getReversedVec().empty());
}

// Levels 3 and 10: two players; in level 3 each takes its own door, in level 10 one door
// takes both.
TEST_F(TeachingLevels, TwoPlayerLevelsFillTheirDoors) {
    for (int n : {3, 10}) {
        SCOPED_TRACE(n);
        std::vector<int> wanted;
        playWatching(n, [&] {
            if (wanted.empty())
                for (DoorObject* d : layer()->getDoorManager()->getDoorVec())
                    wanted.push_back(d->getNeedPlayerEnterNum());
        });
        const std::vector<int> doors = n == 3 ? std::vector<int>{1, 1} : std::vector<int>{2};
        EXPECT_EQ(wanted, doors);
        for (DoorObject* d : layer()->getDoorManager()->getDoorVec())
            EXPECT_EQ(d->getNeedPlayerEnterNum(), 0);
        TearDown();
        SetUp();
    }
}

}  // namespace
