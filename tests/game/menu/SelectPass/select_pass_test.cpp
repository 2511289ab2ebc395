/*
 * Drives the cave screens as a player does, with keys, taps and held controls, and judges each
 * step by the running scene, the hub's values and the sounds played. The path leads from a cave
 * with its own small physics world through the door to the cave's level list and on into a level,
 * with ways back to the main menu. Nothing moves until frames are stepped, so the tests step past
 * fades, the iris and scene changes before they look for a result. Opening a cave, walking and
 * comparing pictures are shared through the fixture.
 */
#include <box2d/box2d.h>

#include "Tools/GLES-Render/PhysicsDebugLayer.h"
#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "core/Global.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/PlayerManager.h"
#include "hud/GameUILayer.h"
#include "menu/MainMenu.h"
#include "menu/SelectPass/SelectPass.h"
#include "menu/SelectPass/SelectPassScene.h"
#include "menu/SelectPass/SelectPassUI.h"
#include "menu/SelectPass/SmallSelectPass.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

class SelectPassTest : public menutest::MenuFixture {
protected:
    // A function that returns a value cannot use the fatal assertions, so a failed creation is
    // recorded and null is returned; callers have to assert on it. The call to run also steps one
    // frame, which makes the new scene the running one.
    SelectPass* openCave(int cave = 0) {
        SelectPassScene* scene = SelectPassScene::create(cave);
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        run(scene);
        return scene->getSelectPass();
    }
    GamePlayer* player(SelectPass* cave) const {
        const auto& players = cave->getPlayerManager()->getPlayerVector();
        return players.empty() ? nullptr : players.front();
    }
    // Holds an arrow key until the condition holds (at most `limit` frames); true if it did.
    template <class Condition>
    bool walkUntil(eng::KeyCode arrow, Condition done, int limit = 600) {
        // The condition is tested before each frame, so one that already holds ends the loop
        // without a step, and the arrow is let go even when the limit runs out. At 60 frames a
        // second the default of 600 gives ten seconds of walking.
        key(arrow, true);
        bool reached = false;
        for (int i = 0; i < limit && !(reached = done()); ++i) step();
        key(arrow, false);
        return reached;
    }
    bool sameTexture(eng::Sprite* sprite, const std::string& file) const {
        // The cache returns the texture it already holds for a loaded file, so equal pointers mean
        // that the sprite shows this very picture.
        return sprite->getTexture() == eng::TextureCache::getInstance()->addImage(file);
    }
};

TEST_F(SelectPassTest, ACaveIsASmallWorldWithOnePlayerMouthsAndADoor) {
    SelectPass* cave = openCave();
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(Global::getInstance()->selectPass, cave);
    EXPECT_EQ(cave->getWorld()->GetGravity(), b2Vec2(0.f, -10.f));
    EXPECT_TRUE(cave->getWorld()->GetAllowSleeping());
    EXPECT_TRUE(cave->getWorld()->GetContinuousPhysics());
    // This has to end the test on failure, because the checks below use the player without testing
    // it for null.
    ASSERT_EQ(cave->getPlayerManager()->getPlayerVector().size(), 1u);
    EXPECT_EQ(cave->getPlayerManager()->getWorldMode(), 0);
    EXPECT_EQ(player(cave)->getSizeType(), 3);
    EXPECT_NE(menutest::findNode<PhysicsDebugLayer>(cave), nullptr) << "F3 draws the cave's world";

    EXPECT_TRUE(sameTexture(cave->getBackground(), "menu/selectPassBg0.jpg"));
    EXPECT_EQ(cave->getCaveMouth(0)->getPosition(), eng::Vec2(0, 175));
    EXPECT_EQ(cave->getCaveMouth(1)->getPosition(), eng::Vec2(1280, 175));
    EXPECT_FALSE(cave->getCaveMouth(0)->isVisible()) << "nothing before the first cave";
    EXPECT_TRUE(cave->getCaveMouth(1)->isVisible());
    EXPECT_EQ(cave->getDoor()->getPosition(), eng::Vec2(640, 255));
    EXPECT_EQ(cave->getEnterButton()->getPosition(), eng::Vec2(640, 355));
    EXPECT_FALSE(cave->getEnterButton()->isVisible());
    EXPECT_FALSE(cave->getHighlight()->isVisible());

    // The player lands on the floor (175 pixels) and stays there.
    step(60);
    EXPECT_TRUE(player(cave)->isOnGround());
    EXPECT_NEAR(player(cave)->getPixelPosition().x, 400.f, 1.f);
    EXPECT_GT(player(cave)->getPixelPosition().y, 175.f);
}

TEST_F(SelectPassTest, WalkingToTheDoorAndEnteringOpensTheCavesLevelList) {
    SelectPass* cave = openCave();
    ASSERT_NE(cave, nullptr);
    step(30);
    // The player starts near x 400 and the door stands at 640. The walk ends as soon as the button
    // shows, and the bound of 700 below proves that it did not appear only well past the door.
    ASSERT_TRUE(walkUntil(eng::KeyCode::RIGHT_ARROW, [&] { return cave->getEnterButton()->isVisible(); }));
    EXPECT_LT(player(cave)->getPixelPosition().x, 700.f);
    step(30);  // it stops in front of the door
    ASSERT_TRUE(cave->getEnterButton()->isVisible());

    tap(cave->getEnterButton()->getPosition());
    EXPECT_TRUE(cave->isHighlightRunning());
    EXPECT_TRUE(cave->getHighlight()->isVisible());
    EXPECT_FALSE(cave->getEnterButton()->isVisible());
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), 1u);
    // The frame count is rounded up, and the two extra frames leave room for the scene change that
    // follows the iris.
    step(frames(SelectPass::kIrisSeconds) + 2);
    auto* list = menutest::findNode<SmallSelectPass>(running());
    ASSERT_NE(list, nullptr);

    // A fresh save: only level 1 is open.
    EXPECT_EQ(SmallSelectPass::levelsOfCave(0).front(), 1);
    EXPECT_EQ(SmallSelectPass::levelsOfCave(0).back(), 19);
    EXPECT_EQ(list->getLevelButton(2), nullptr) << "locked";
    // A locked level has no button to ask for its position, so the tap goes to the place one
    // column to the right of level 1.
    tap({SmallSelectPass::kFirstX + SmallSelectPass::kSpacingX, SmallSelectPass::kFirstY});  // level 2
    EXPECT_EQ(menutest::findNode<GameScene>(running()), nullptr);
    ASSERT_NE(list->getLevelButton(1), nullptr);
    // The chances are set to 0 so that finding the limit afterwards proves that the start filled
    // them. The start also takes 3 of the 30 stamina in a fresh save, which leaves the 27 checked
    // below.
    Global::getInstance()->restartChance = 0;
    tap(list->getLevelButton(1)->getPosition());
    step();
    ASSERT_NE(menutest::findNode<GameScene>(running()), nullptr);
    EXPECT_EQ(Global::getInstance()->getPassIndex(), 1);
    EXPECT_EQ(Global::getInstance()->getRestartChance(), Global::getInstance()->limitRestartCount)
        << "a level attempt from a menu starts with its lives";
    EXPECT_EQ(Global::getInstance()->bodyPowerNum.load(), 27) << "and costs its stamina";
}

TEST_F(SelectPassTest, TheOnScreenControlsWalkAndJumpTheCavesPlayer) {
    SelectPass* cave = openCave();
    ASSERT_NE(cave, nullptr);
    auto* scene = dynamic_cast<SelectPassScene*>(running());
    ASSERT_NE(scene, nullptr);
    GameUILayer* controls = scene->getSelectPassUI()->getGameUILayer();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->getMode(), GameUILayer::kSelectPassMode);
    EXPECT_EQ(controls->getPauseButton(), nullptr);
    step(30);
    const float start = player(cave)->getPixelPosition().x;

    // A finger on the right arrow.
    director()->queueTouch(eng::Director::TouchPhase::Began, 3, controls->getRightControl()->getPosition());
    step(20);
    director()->queueTouch(eng::Director::TouchPhase::Ended, 3, controls->getRightControl()->getPosition());
    step(20);
    const float walked = player(cave)->getPixelPosition().x;
    EXPECT_GT(walked, start + 50.f);

    // And one on the left arrow, while another presses jump.
    director()->queueTouch(eng::Director::TouchPhase::Began, 1, controls->getLeftControl()->getPosition());
    // Both fingers go down before the same frame under different ids, so the controls must follow
    // them separately. Ten frames later the player is still in the air, and 60 frames after both
    // are lifted it has landed again.
    director()->queueTouch(eng::Director::TouchPhase::Began, 2, controls->getJumpControl()->getPosition());
    step(10);
    EXPECT_FALSE(player(cave)->isOnGround());
    director()->queueTouch(eng::Director::TouchPhase::Ended, 1, controls->getLeftControl()->getPosition());
    director()->queueTouch(eng::Director::TouchPhase::Ended, 2, controls->getJumpControl()->getPosition());
    step(60);
    EXPECT_LT(player(cave)->getPixelPosition().x, walked - 20.f);
    EXPECT_TRUE(player(cave)->isOnGround());
}

TEST_F(SelectPassTest, TheCavesControlsLookAndLightUpAsInALevel) {
    // The cave's player walks and jumps with these controls, so they are drawn as a level's:
    // the jump control shows the jump picture, not a third arrow, and each rests dimmed and
    // lights up only while it is held.
    openCave();
    auto* scene = dynamic_cast<SelectPassScene*>(running());
    ASSERT_NE(scene, nullptr);
    GameUILayer* controls = scene->getSelectPassUI()->getGameUILayer();
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(sameTexture(controls->getJumpControl(), "gameUI/directionJump.png"));
    EXPECT_TRUE(sameTexture(controls->getRightControl(), "gameUI/directionBtn.png"));
    step(30);
    // One finger id serves all three controls because each touch ends before the next begins. Two
    // frames pass after each change before the opacity is read.
    for (eng::Sprite* control :
         {controls->getLeftControl(), controls->getRightControl(), controls->getJumpControl()}) {
        EXPECT_EQ(control->getOpacity(), 155) << "at rest";
        director()->queueTouch(eng::Director::TouchPhase::Began, 4, control->getPosition());
        step(2);
        EXPECT_EQ(control->getOpacity(), 255) << "held";
        director()->queueTouch(eng::Director::TouchPhase::Ended, 4, control->getPosition());
        step(2);
        EXPECT_EQ(control->getOpacity(), 155) << "let go";
    }
}

TEST_F(SelectPassTest, CaveMouthsLeadToTheNextAndThePreviousCave) {
    SelectPass* cave = openCave();
    ASSERT_NE(cave, nullptr);
    step(30);
    // The walk leads past the door to the right mouth. It ends, and the key is let go, as soon as
    // the change begins, so the arrow does not carry the player further in the next cave.
    ASSERT_TRUE(walkUntil(eng::KeyCode::RIGHT_ARROW, [&] { return cave->isChangingCave(); }));
    // A change takes two fades with the swap between them. After the first, the new cave, its
    // mouths and the player's place are already set, but the change counts as over only after the
    // second.
    step(frames(SelectPass::kFadeSeconds) + 2);
    EXPECT_EQ(cave->getCaveIndex(), 1);
    EXPECT_TRUE(sameTexture(cave->getBackground(), "menu/selectPassBg1.jpg"));
    EXPECT_TRUE(cave->getCaveMouth(0)->isVisible());
    EXPECT_FALSE(cave->getCaveMouth(1)->isVisible()) << "the last cave";
    EXPECT_NEAR(player(cave)->getPixelPosition().x, 200.f, 20.f) << "in from the left";
    step(frames(SelectPass::kFadeSeconds) + 1);
    // The flag has to be down before the walk back, or walkUntil would return at once without a
    // step.
    EXPECT_FALSE(cave->isChangingCave());

    ASSERT_TRUE(walkUntil(eng::KeyCode::LEFT_ARROW, [&] { return cave->isChangingCave(); }));
    // Both fades are stepped in one go, with the two and the one extra frames from above added up
    // to three. The player then stands 200 pixels from the right edge, 1280 - 200 = 1080,
    // mirroring the entry from the left.
    step(frames(SelectPass::kFadeSeconds) * 2 + 3);
    EXPECT_EQ(cave->getCaveIndex(), 0);
    EXPECT_TRUE(sameTexture(cave->getBackground(), "menu/selectPassBg0.jpg"));
    EXPECT_NEAR(player(cave)->getPixelPosition().x, 1080.f, 20.f) << "in from the right";
    EXPECT_FALSE(cave->isChangingCave());
    EXPECT_FALSE(cave->getCaveMouth(0)->isVisible());
}

TEST_F(SelectPassTest, TheKeysEnterTheDoorAndChooseAndStartALevel) {
    SelectPass* cave = openCave();
    ASSERT_NE(cave, nullptr);
    step(30);
    press(eng::KeyCode::ENTER);  // away from the door: nothing
    EXPECT_FALSE(cave->isHighlightRunning());
    ASSERT_TRUE(walkUntil(eng::KeyCode::RIGHT_ARROW, [&] { return cave->getEnterButton()->isVisible(); }));
    step(30);
    press(eng::KeyCode::ENTER);
    EXPECT_TRUE(cave->isHighlightRunning());

    // Levels 1 to 3 open, the player last in level 2.
    Global* hub = Global::getInstance();
    // Entries count from 0, so these are levels 2 and 3. They are opened while the iris still
    // runs, before the list is looked up, and the hub's pass index decides which level is selected
    // first.
    hub->passDataCache[1][0] = hub->passDataCache[2][0] = "unlock";
    hub->setPassIndex(2);
    step(frames(SelectPass::kIrisSeconds) + 2);
    auto* list = menutest::findNode<SmallSelectPass>(running());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getSelectedLevel(), 2);
    press(eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(list->getSelectedLevel(), 3);
    press(eng::KeyCode::RIGHT_ARROW);
    EXPECT_EQ(list->getSelectedLevel(), 3) << "no further than the last open level";
    // Up from level 3 lands on level 1, the first of the list. One step right then selects level
    // 2, which Enter starts.
    press(eng::KeyCode::UP_ARROW);
    EXPECT_EQ(list->getSelectedLevel(), 1);
    press(eng::KeyCode::RIGHT_ARROW);
    press(eng::KeyCode::ENTER);
    step();
    ASSERT_NE(menutest::findNode<GameScene>(running()), nullptr);
    EXPECT_EQ(hub->getPassIndex(), 2);
}

TEST_F(SelectPassTest, EscGoesBackToTheMainMenuAndFromTheListToTheCave) {
    openCave();
    press(eng::KeyCode::ESCAPE);
    step();
    EXPECT_NE(menutest::findNode<MainMenu>(running()), nullptr);
    EXPECT_EQ(Global::getInstance()->sceneChangeMark, 2) << "the menu's music plays on";

    // Cave 1 is used because a way back that always led to the first cave would go unnoticed with
    // cave 0. The last check shows that an index past the two caves gives an empty list.
    run(SmallSelectPass::scene(1));
    press(eng::KeyCode::ESCAPE);
    step();
    auto* scene = dynamic_cast<SelectPassScene*>(running());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getSelectPass()->getCaveIndex(), 1);
    EXPECT_TRUE(SmallSelectPass::levelsOfCave(2).empty());
}

TEST_F(SelectPassTest, BackButtonsLeadFromTheListToTheCaveAndOnToTheMainMenu) {
    // Esc is not the only way out: a mouse player has the top bar's back button on both screens.
    run(SmallSelectPass::scene(1));
    auto* list = menutest::findNode<SmallSelectPass>(running());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->getBackButton(), nullptr);
    EXPECT_EQ(list->getBackButton()->getPosition(), eng::Vec2(1200, 660));
    tap(list->getBackButton()->getPosition());
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), 1u);
    step();
    auto* scene = dynamic_cast<SelectPassScene*>(running());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getSelectPass()->getCaveIndex(), 1);

    eng::ui::Button* back = scene->getSelectPassUI()->getBackButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPosition(), eng::Vec2(1200, 660));
    GamePlayer* walker = player(scene->getSelectPass());
    ASSERT_NE(walker, nullptr);
    // The player settles first, so that a later change of x could only come from the tap. It is
    // read again before the next step, because that frame puts the main menu in place of the cave.
    step(30);
    const float x = walker->getPixelPosition().x;
    tap(back->getPosition());
    // The recording still holds the sound of the list's back button, so two means one for each
    // tap.
    EXPECT_EQ(audio->count("sound/effect/buttonTouch.ogg"), 2u);
    EXPECT_NEAR(walker->getPixelPosition().x, x, 1.f) << "the tap steers nothing";
    step();
    EXPECT_NE(menutest::findNode<MainMenu>(running()), nullptr);
    EXPECT_EQ(Global::getInstance()->sceneChangeMark, 2) << "the menu's music plays on";
}

}  // namespace
