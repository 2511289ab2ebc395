// How level objects look: moving terrain and pushable blocks wear their chapter's look; a
// portal's frame opens to the side its push direction names, and each pair of a level gets a
// mark of its own, the same on both portals of the pair.
#include <string>

#include "core/Global.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "game/LevelObjects.h"
#include "game/MoveObstacle.h"
#include "game/MoveableObstacle.h"
#include "game/MoveableObstacleManager.h"
#include "game/ObstacleManager.h"
#include "game/PortalDoor.h"
#include "game/SlicedSprite.h"
#include "tests/game/game/LevelObjectsSupport.h"

namespace {

using leveltest::kStandingY;
using leveltest::TestLevel;

class ObjectLooks : public leveltest::ObjectsFixture {};

TEST_F(ObjectLooks, ChapterImagesFollowTheLevelNumber) {
    const struct {
        int level;
        const char* image;
    } cases[] = {
        {1, "obstacle/moveObstacle.png"},
        {19, "obstacle/moveObstacle.png"},
        {20, "obstacle/moveObstacle1.png"},
        {38, "obstacle/moveObstacle1.png"},
        {39, "obstacle/moveObstacle2.png"},
        {57, "obstacle/moveObstacle2.png"},
        {58, "obstacle/moveObstacle3.png"},
        {76, "obstacle/moveObstacle3.png"},
        // No level (the wheel) and numbers past the last chapter keep to the chapters there are.
        {0, "obstacle/moveObstacle.png"},
        {960, "obstacle/moveObstacle3.png"},
    };
    for (const auto& c : cases) {
        Global::getInstance()->setPassIndex(c.level);
        EXPECT_EQ(levelobjects::chapterImage("moveObstacle"), c.image) << "level " << c.level;
    }
}

// A committed level of each chapter with moving terrain and one with a block.
struct ChapterCase {
    int chapter;
    int moverLevel;
    int blockLevel;
};

class ChapterLooks : public ObjectLooks, public ::testing::WithParamInterface<ChapterCase> {};

TEST_P(ChapterLooks, MoversAndBlocksWearTheirChaptersLook) {
    const ChapterCase& c = GetParam();
    const std::string digit = c.chapter == 0 ? "" : std::to_string(c.chapter);
    auto* cache = eng::TextureCache::getInstance();

    ASSERT_NE(startLevel(c.moverLevel), nullptr);
    const auto& movers = layer()->getObstacleManager()->getMoveObstacleVec();
    ASSERT_FALSE(movers.empty());
    eng::Texture2D* mover = cache->getTextureForKey("obstacle/moveObstacle" + digit + ".png");
    ASSERT_NE(mover, nullptr);
    for (const MoveObstacle* m : movers) {
        EXPECT_EQ(m->getSprite()->getTexture(), mover);
        // Every look is as large as the first: the platform's box is the image.
        EXPECT_EQ(m->getSprite()->getContentSize(), eng::Size(120.f, 40.f));
    }
    TearDown();
    SetUp();
    cache = eng::TextureCache::getInstance();  // a fresh one

    ASSERT_NE(startLevel(c.blockLevel), nullptr);
    const auto& blocks = layer()->getMoveabaleObstacleMng()->getMoveObstacle();
    ASSERT_FALSE(blocks.empty());
    eng::Texture2D* block = cache->getTextureForKey("obstacle/moveableBlock" + digit + ".png");
    ASSERT_NE(block, nullptr);
    for (const MoveableObstacle* b : blocks) {
        ASSERT_FALSE(b->getBlockSprite()->getChildren().empty());
        auto* slice = dynamic_cast<eng::Sprite*>(b->getBlockSprite()->getChildren().front());
        ASSERT_NE(slice, nullptr);
        EXPECT_EQ(slice->getTexture(), block);
    }
}

INSTANTIATE_TEST_SUITE_P(Committed, ChapterLooks,
                         ::testing::Values(ChapterCase{0, 7, 5}, ChapterCase{1, 23, 21},
                                           ChapterCase{2, 40, 44}, ChapterCase{3, 58, 59}),
                         [](const ::testing::TestParamInfo<ChapterCase>& param) {
                             return "chapter" + std::to_string(param.param.chapter);
                         });

TEST_F(ObjectLooks, APortalsFrameOpensToItsPushDirection) {
    const struct {
        const char* direction;
        float rotation;  // clockwise: the frame is drawn open on the right
    } cases[] = {{"pushRight", 0.f}, {"pushDown", 90.f}, {"pushLeft", 180.f}, {"pushUp", 270.f}};
    TestLevel level;
    level.spawns = {{100, kStandingY}};
    float x = 300.f;
    for (const auto& c : cases) {
        level.objects.push_back({"portal", x, 300, c.direction, {{"value", c.direction}}});
        x += 200.f;
    }
    level.objects.push_back({"door", 1000, 40, "", {{"enter", "1"}}});
    ASSERT_NE(start(level), nullptr);
    const auto& portals = layer()->getObstacleManager()->getPortalDoorVec();
    ASSERT_EQ(portals.size(), 4u);
    for (size_t i = 0; i < portals.size(); ++i) {
        SCOPED_TRACE(cases[i].direction);
        eng::Sprite* frame = portals[i]->getFrameSprite();
        ASSERT_NE(frame, nullptr);
        EXPECT_FLOAT_EQ(frame->getRotation(), cases[i].rotation);
        EXPECT_EQ(frame->getPosition(), portals[i]->getPortalPosition());
        // Drawn over the swirl, round the 60 x 60 square.
        EXPECT_EQ(portals[i]->getChildren().back(), frame);
        EXPECT_GE(frame->getContentSize().width, PortalDoor::kSize);
    }
}

TEST_F(ObjectLooks, EachPairHasItsOwnMarkInTheOrderThePairsAppear) {
    TestLevel level;
    level.spawns = {{100, kStandingY}};
    const char* keys[] = {"b", "a", "b", "c", "a", "c", "alone"};
    float x = 150.f;
    for (const char* key : keys) {
        level.objects.push_back({"portal", x, 300, "pushUp", {{"value", key}}});
        x += 150.f;
    }
    level.objects.push_back({"door", 1200, 40, "", {{"enter", "1"}}});
    ASSERT_NE(start(level), nullptr);
    const auto& portals = layer()->getObstacleManager()->getPortalDoorVec();
    ASSERT_EQ(portals.size(), 7u);
    const int expected[] = {0, 1, 0, 2, 1, 2, 3};
    for (size_t i = 0; i < portals.size(); ++i) {
        EXPECT_EQ(portals[i]->getPairMark(), expected[i]) << "portal " << i << " (\"" << keys[i] << "\")";
        // The mark sits on the frame, so it turns with it.
        ASSERT_EQ(portals[i]->getFrameSprite()->getChildren().size(), 1u);
    }
}

TEST_F(ObjectLooks, MarksRepeatPastThePalette) {
    TestLevel level;
    level.spawns = {{100, kStandingY}};
    level.objects.push_back({"door", 1200, 40, "", {{"enter", "1"}}});
    ASSERT_NE(start(level), nullptr);
    PortalDoor* portal = PortalDoor::create({640, 400}, "k", "pushLeft");
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->getPairMark(), 0);
    portal->setPairMark(PortalDoor::kPairMarks + 2);
    EXPECT_EQ(portal->getPairMark(), 2);
    portal->setPairMark(-1);
    EXPECT_EQ(portal->getPairMark(), PortalDoor::kPairMarks - 1);
    // Changing the mark replaces it; the frame never holds two.
    EXPECT_EQ(portal->getFrameSprite()->getChildren().size(), 1u);
}

}  // namespace
