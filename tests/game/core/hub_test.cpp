/*
 * Tests the hub, Global, against a real save file, along with the host callbacks, the MyAsync
 * worker and the hub's static node helpers. Hub state goes through SQLite: a test starts a hub,
 * which creates the file, edits rows with exec, and calls restartHub to see what a new hub reads
 * back. Host answers come from another thread and take effect in the Director's next frame. The
 * node tests need a scene but no hub, and move time on with step, where 60 steps make one second.
 */
#include <gtest/gtest.h>

#include "core/HostBridge.h"
#include "core/MyAsync.h"
#include "engine/base/Assert.h"
#include "engine/core/Actions.h"
#include "engine/core/Scene.h"
#include "engine/render/Animation.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "tests/game/core/HubTestSupport.h"
#include "tests/support/DirectorFixture.h"

using hubtest::counterValue;
using hubtest::exec;

namespace {

class Hub : public hubtest::HubFixture {};

TEST_F(Hub, FreshInstallValues) {
    Global* hub = Global::getInstance();
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(hub->maxBodyPower, 30);
    EXPECT_EQ(hub->limitRestartCount, 2);
    EXPECT_EQ(hub->unlockChapter, 1);
    EXPECT_EQ(hub->myStarNum, 0);
    EXPECT_EQ(hub->isUnlimitBodyPower, 0);
    EXPECT_EQ(hub->passIndex, 1);
    EXPECT_EQ(hub->maxPassNum, 1);
    EXPECT_EQ(hub->restartChance, 0);
    EXPECT_EQ(hub->sceneChangeMark, 0);
    EXPECT_FALSE(hub->bodyPowerTimeStarted);
    EXPECT_FALSE(hub->isRestartBlink);
    EXPECT_TRUE(hub->getIsMusicOpen());
    EXPECT_TRUE(hub->getIsSoubdEffectOpen());
    // Each entry holds a level's status and its star count. Level 0 alone starts unlocked, which
    // is why passIndex, the first locked level, is 1 above.
    EXPECT_EQ(hub->passDataCache[0], (std::vector<std::string>{"unlock", "0"}));
    for (int i = 1; i < 76; ++i)
        EXPECT_EQ(hub->passDataCache[i], (std::vector<std::string>{"lock", "0"})) << i;
    EXPECT_NE(hub->getMySqlite(), nullptr);
    EXPECT_NE(hub->getBodyPowerTime(), nullptr);
    EXPECT_NE(hub->getMyJniClass(), nullptr);
    ASSERT_NE(hub->myAsync, nullptr);
    EXPECT_TRUE(hub->myAsync->isFinished());
    EXPECT_EQ(Global::getInstance(), hub);
}

// passIndex is the number of the first locked level, or 0 when none is locked; maxPassNum is the
// same number, but 76 when none is locked. With levels 0, 1, 2 and 5 unlocked, the first locked
// one is 3, so both read 3 and level 5 does not count.
TEST_F(Hub, ProgressIsReadFromTheSaveFile) {
    struct Case {
        const char* name;
        const char* sql;
        int passIndex, maxPassNum;
    };
    // The cast in the second case makes the comparison numeric; as text, '3' sorts after '20' and
    // level 3 would stay locked.
    const Case cases[] = {
        {"all levels unlocked", "update passData set status = 'unlock'", 0, 76},
        {"first 20 unlocked", "update passData set status = 'unlock' where cast(passNum as int) < 20", 20,
         20},
        {"a gap: the first locked level counts",
         "update passData set status = 'unlock' where passNum in ('1','2','5')", 3, 3},
    };
    // The first hub is made only for its save file: the updates below need the tables and rows to
    // exist.
    Global::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old hub goes before the file is edited, so nothing it still holds or writes mixes
        // with the edits.
        Global::destroyInstanceForTests();
        // Undoes the previous case. Without it the levels unlocked by the first case would stay
        // unlocked in the next two. Level 0 is left alone, as it is unlocked from the start.
        exec(savePath, "update passData set status = 'lock' where passNum <> '0';");
        exec(savePath, c.sql);
        exec(savePath,
             "update keyAndValue set value = '77' where key = 'coin';"
             "update keyAndValue set value = '12' where key = 'bodyPowerNum';"
             "update keyAndValue set value = '3' where key = 'limitRestartCount';"
             "update keyAndValue set value = '2' where key = 'unlockChapter';"
             "update keyAndValue set value = '45' where key = 'myStarNum';"
             "update keyAndValue set value = '1' where key = 'isUnlimitBodyPower';"
             "update passData set starNum = '3' where passNum = '1';");
        Global* hub = restartHub();
        EXPECT_EQ(hub->passIndex, c.passIndex);
        EXPECT_EQ(hub->getPassIndex(), c.passIndex);
        EXPECT_EQ(hub->maxPassNum, c.maxPassNum);
        EXPECT_EQ(hub->coin, 77);
        EXPECT_EQ(hub->bodyPowerNum, 12);
        EXPECT_EQ(hub->limitRestartCount, 3);
        EXPECT_EQ(hub->unlockChapter, 2);
        EXPECT_EQ(hub->myStarNum, 45);
        EXPECT_EQ(hub->isUnlimitBodyPower, 1);
        EXPECT_EQ(hub->passDataCache[1][1], "3");
    }
}

// initRestartChance sets the count and does not add to it: after 2 and one decrease to 1, the
// second call gives 2 again, not 3.
TEST_F(Hub, RestartChances) {
    Global* hub = Global::getInstance();
    EXPECT_EQ(hub->getRestartChance(), 0);
    hub->initRestartChance();
    EXPECT_EQ(hub->getRestartChance(), 2);
    hub->decreaseOnceRestartChance();
    EXPECT_EQ(hub->getRestartChance(), 1);
    hub->initRestartChance();
    EXPECT_EQ(hub->getRestartChance(), 2);
}

using HostCallbackThread = hubtest::HubFixture;

// The two rewards add 2000 coins to the 150 set here, which gives 2150. The total is checked in
// three places: in memory, in the save file, and in a hub that has read the file afresh.
TEST_F(HostCallbackThread, TwoWatchedVideosPay2000AndStoreIt) {
    Global* hub = Global::getInstance();
    hub->coin = 150;
    eng::Director* director = eng::Director::getInstance();
    director->runWithScene(eng::Scene::create());
    // The host answers from a thread of its own; the reward is paid on the main thread.
    std::thread host([] {
        HostCallbacks::videoRewarded();
        HostCallbacks::videoRewarded();
    });
    // Once joined, both callbacks have returned, so coins that are still unchanged show that the
    // rewards wait for a frame and were not merely late.
    host.join();
    EXPECT_EQ(hub->coin, 150);  // nothing before the next frame
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(hub->coin, 2150);
    EXPECT_EQ(counterValue(savePath, "coin"), "2150");
    EXPECT_EQ(restartHub()->coin, 2150);
}

TEST_F(HostCallbackThread, ExitEndsTheMainLoopOnTheMainThread) {
    eng::Director* director = eng::Director::getInstance();
    director->runWithScene(eng::Scene::create());
    std::thread host([] { HostCallbacks::exitConfirmed(); });
    // As with the rewards, the callback has returned by now, yet the director must not be ending
    // until its own thread steps a frame.
    host.join();
    EXPECT_FALSE(director->isEnding());
    director->stepFrame(1.f / 60.f);
    EXPECT_TRUE(director->isEnding());
}

namespace assertcheck {
std::vector<std::string> failures;
// Takes the place of the engine's assert handler during one test, so that a failed assert is kept
// as a message to count.
void record(const char*, const char* message, const char*, int) {
    failures.emplace_back(message);
}
}  // namespace assertcheck

TEST_F(HostCallbackThread, AnAnswerWithoutADirectorIsReportedAndDropped) {
    // The callback must find no director at all. The check with getInstanceIfExists below looks
    // without creating one, which getInstance would do.
    eng::Director::destroyInstance();
    assertcheck::failures.clear();
    eng::AssertHandler previous = eng::setAssertHandler(&assertcheck::record);
    Global* hub = Global::getInstance();
    hub->coin = 150;
    HostCallbacks::videoRewarded();
    // The earlier handler is put back before the first expectation, so the recorder is never left
    // installed for later tests.
    eng::setAssertHandler(previous);
    EXPECT_EQ(eng::Director::getInstanceIfExists(), nullptr) << "no director made for it";
    EXPECT_EQ(hub->coin, 150);
    // With asserts disabled in the build the handler is not called, so the list stays empty and
    // only the dropped reward can be checked.
    EXPECT_EQ(assertcheck::failures.size(), eng::kAssertsEnabled ? 1u : 0u);
}

TEST(HubMath, ParabolaThroughThreePoints) {
    // The x values are unevenly spaced, 1, 2 and 4, so a formula that relied on equal steps would
    // fail. The last point checks as 2 * 16 + 4 + 1 = 37.
    const eng::Vec2 p1(1.f, 4.f), p2(2.f, 11.f), p3(4.f, 37.f);  // y = 2x² + x + 1
    float a = 0, b = 0, c = 0;
    Global::parabolaCalculateParameter(p1, p2, p3, a, b, c);
    EXPECT_NEAR(a, 2.f, 1e-4f);
    EXPECT_NEAR(b, 1.f, 1e-4f);
    EXPECT_NEAR(c, 1.f, 1e-4f);
    for (const eng::Vec2& p : {p1, p2, p3}) EXPECT_NEAR(Global::parabolaCalculateY(a, b, c, p.x), p.y, 1e-3f);
    EXPECT_EQ(Global::G2U("任何"), "");
}

// The helpers tested here are static members of Global, so the fixture supplies a director and a
// scene but no save file or hub.
class HubNodes : public testenv::DirectorFixture {};

eng::Node* named(const char* name) {
    eng::Node* n = eng::Node::create();
    n->setName(name);
    return n;
}

// The search looks at the start node itself, then at each child's whole subtree before the next
// child. So the target under a wins over the one directly under root, which a search level by
// level would find first. A missing name and a null start both give null.
TEST_F(HubNodes, BackNodeForCsbSearchesDepthFirst) {
    //  root ─┬─ a ─── target (1)
    //        └─ target (2) ─── deep
    eng::Node* root = named("root");
    eng::Node* a = named("a");
    eng::Node* first = named("target");
    eng::Node* second = named("target");
    eng::Node* deep = named("deep");
    root->addChild(a);
    a->addChild(first);
    root->addChild(second);
    second->addChild(deep);
    scene->addChild(root);
    EXPECT_EQ(Global::backNodeForCSB("target", root), first);
    EXPECT_EQ(Global::backNodeForCSB("root", root), root);
    EXPECT_EQ(Global::backNodeForCSB("deep", root), deep);
    EXPECT_EQ(Global::backNodeForCSB("missing", root), nullptr);
    EXPECT_EQ(Global::backNodeForCSB("target", nullptr), nullptr);
    // Child order, not z-order, decides.
    second->setLocalZOrder(-5);
    EXPECT_EQ(Global::backNodeForCSB("target", root), first);
}

// Only the nodes below the given one are paused, so a caller that wants the node itself stopped
// must pause it separately. Actions and scheduled callbacks are both covered, and grandchild
// carries one of each.
TEST_F(HubNodes, PauseOrResumeNodeReachesEveryDescendantButTheNode) {
    eng::Node* root = eng::Node::create();
    eng::Node* child = eng::Node::create();
    eng::Node* grandchild = eng::Node::create();
    root->addChild(child);
    child->addChild(grandchild);
    scene->addChild(root);
    for (eng::Node* n : {root, child, grandchild})
        n->runAction(eng::MoveBy::create(1.f, eng::Vec2(60.f, 0.f)));
    int ticks = 0;
    grandchild->schedule([&](float) { ++ticks; }, "tick");

    Global::pauseOrResumeNode(root, true);
    EXPECT_FALSE(root->isPaused());
    EXPECT_TRUE(child->isPaused());
    EXPECT_TRUE(grandchild->isPaused());
    // 30 steps are half a second, so a move of 60 units in one second has done 30 on root, while
    // the paused nodes stand at 0.
    step(30);
    EXPECT_NEAR(root->getPositionX(), 30.f, 0.01f);
    EXPECT_EQ(child->getPositionX(), 0.f);
    EXPECT_EQ(grandchild->getPositionX(), 0.f);
    EXPECT_EQ(ticks, 0);

    Global::pauseOrResumeNode(root, false);
    // The nodes go on from where they stopped and do not catch up: after another half second they
    // are at 30, not 60. The callback has no interval, so it runs once a step and reaches 30.
    step(30);
    EXPECT_FALSE(child->isPaused());
    EXPECT_NEAR(child->getPositionX(), 30.f, 0.01f);
    EXPECT_NEAR(grandchild->getPositionX(), 30.f, 0.01f);
    EXPECT_EQ(ticks, 30);

    eng::Node* leaf = eng::Node::create();
    scene->addChild(leaf);
    Global::pauseOrResumeNode(leaf, true);  // no children: nothing happens
    EXPECT_FALSE(leaf->isPaused());
    Global::pauseOrResumeNode(nullptr, true);
}

TEST_F(HubNodes, ShakeNodeRestartsAndEndsAtHome) {
    eng::Node* layer = eng::Node::create();
    scene->addChild(layer);
    Global::shakeNode(layer, eng::Vec2(0.f, 0.f), 3.f, 5, 0.01f);
    step(3);
    EXPECT_NE(layer->getPosition(), eng::Vec2(0.f, 0.f));  // mid-shake
    // A long move that would carry the node far away. If the second shake left it running, the
    // action count would be 2 and the node would not come to rest at its home.
    layer->runAction(eng::MoveBy::create(10.f, eng::Vec2(500.f, 0.f)));
    // A second shake stops the first (and everything else running on the node).
    Global::shakeNode(layer, eng::Vec2(10.f, 20.f), 3.f, 5, 0.01f);
    EXPECT_EQ(layer->getNumberOfRunningActions(), 1u);
    bool leftTheSquare = false;
    // The limit of 60 steps makes a shake that never ends fail the check after the loop instead of
    // hanging the test.
    for (int i = 0; i < 60 && layer->getNumberOfRunningActions() > 0; ++i) {
        step();
        const eng::Vec2 p = layer->getPosition();
        // The bounds are loose and look only to the right and up: x may reach 23.5 and y may reach
        // 50, with the home at (10, 20).
        leftTheSquare = leftTheSquare || p.x > 0.f + 3.5f + 20.f || p.y > 20.f + 30.f;
    }
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(leftTheSquare);
    // The node ends on the position passed to the second call, although it stood elsewhere when
    // that call was made.
    EXPECT_EQ(layer->getPosition(), eng::Vec2(10.f, 20.f));
}

TEST_F(HubNodes, ActionBindGivesTheNodeItsOwnTimeScale) {
    eng::Node* slow = eng::Node::create();
    eng::Node* normal = eng::Node::create();
    scene->addChild(slow);
    scene->addChild(normal);
    eng::Scheduler* scheduler = nullptr;
    eng::ActionManager* actions = nullptr;
    // Both pointers are passed by reference and filled in by the call. The node then runs on this
    // pair, so scaling the returned scheduler slows this node and leaves the others alone.
    Global::setActionBind(slow, scheduler, actions);
    ASSERT_NE(scheduler, nullptr);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(slow->getScheduler(), scheduler);
    EXPECT_EQ(slow->getActionManager(), actions);
    scheduler->setTimeScale(0.5f);
    slow->runAction(eng::MoveBy::create(1.f, eng::Vec2(60.f, 0.f)));
    normal->runAction(eng::MoveBy::create(1.f, eng::Vec2(60.f, 0.f)));
    // Half a second at scale 0.5 counts as a quarter of a second for slow: 60 * 0.25 = 15, against
    // 30 for normal.
    step(30);
    EXPECT_NEAR(normal->getPositionX(), 30.f, 0.01f);
    EXPECT_NEAR(slow->getPositionX(), 15.f, 0.01f);
    slow->removeFromParent();  // the engine keeps driving nothing that was freed
    step(2);
}

// Frames "<dir>/walk0.png" .. "walk3.png", 10 + i pixels wide, so each frame shows its file.
std::string writeFrames(const std::string& dir, int count) {
    for (int i = 0; i < count; ++i) {
        // The buffer needs four bytes a pixel, so frame 0 takes 10 * 8 * 4 = 320 bytes.
        eng::Image image(10 + i, 8, std::vector<uint8_t>(size_t(10 + i) * 8 * 4, 200));
        EXPECT_TRUE(image.saveToFile(dir + "/walk" + std::to_string(i) + ".png"));
    }
    return dir + "/walk0.png";
}

TEST_F(HubNodes, FrameAnimationFromNumberedFiles) {
    const std::string path = writeFrames(testenv::freshWritableDir(), 4);
    eng::FiniteTimeAction* action = nullptr;
    // Only the first file is named; the action finds walk1 to walk3 by counting up from it. The 4
    // is the number of frames and the 2 the number of loops, while the delay of 1/15 s checked
    // below is not passed here.
    Global::createActionForFrameSprite(action, path, 4, 2);
    auto* animate = dynamic_cast<eng::Animate*>(action);
    ASSERT_NE(animate, nullptr);
    const auto& frames = animate->getAnimation()->getFrames();
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[i]->getOriginalSize().width, 10.f + i);
    EXPECT_FLOAT_EQ(animate->getAnimation()->getDelayPerUnit(), 1.f / 15.f);
    EXPECT_EQ(animate->getAnimation()->getLoops(), 2);

    eng::Sprite* sprite = eng::Sprite::create(path);
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    Global::createSpriteAnimation(sprite, path, 3, 1, 0.1f);
    ASSERT_EQ(sprite->getNumberOfRunningActions(), 1u);
    // With 0.1 s a frame, 13 steps are about 0.217 s, inside the third frame, which lasts from 0.2
    // to 0.3 s. Its file is walk2.png, 10 + 2 = 12 pixels wide.
    step(13);  // past 0.2 s: the third frame
    EXPECT_EQ(sprite->getSpriteFrame()->getOriginalSize().width, 12.f);
    // 23 steps in all are about 0.383 s, past the 0.3 s that three frames played once take, so the
    // action has ended.
    step(10);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);

    action = reinterpret_cast<eng::FiniteTimeAction*>(sprite);  // overwritten even on failure
    Global::createActionForFrameSprite(action, "missing/none0.png", 3, 1);
    EXPECT_EQ(action, nullptr);
}

TEST_F(HubNodes, AdditiveBlendHidesBlack) {
    eng::Sprite* sprite = eng::Sprite::create();
    // Additive blending adds the sprite's colour to what lies behind it, so black adds nothing and
    // disappears. A null sprite is accepted.
    Global::spriteCleanUpBlackBottom(sprite);
    EXPECT_EQ(sprite->getBlendFunc(), eng::BlendFunc::ADDITIVE);
    Global::spriteCleanUpBlackBottom(nullptr);
}

TEST(HubAsyncThread, RunsTasksInTurn) {
    auto async = MyAsync::create();
    EXPECT_TRUE(async->isFinished());
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i) async->openOnceProcess([&] { ++done; });
    // The tasks hold a reference to done, which is declared after async and would be destroyed
    // before it. Resetting here ends the worker while done still exists and makes the count final.
    async.reset();  // waits for the tasks
    EXPECT_EQ(done, 3);
}

}  // namespace

namespace {

using HubSaveRanges = hubtest::HubFixture;

// Counts that a damaged or edited save holds outside their range are read as the nearest
// valid value.
TEST_F(HubSaveRanges, CountsOutsideTheirRangeReadAsTheNearestValidValue) {
    struct Case {
        const char* key;
        const char* stored;
        // A pointer to a member lets each row name the hub counter it checks, read below as
        // hub->*c.field.
        int Global::*field;
        int expected;
    };
    // A negative count rises to 0, text without a number reads as 0, and a number too large for an
    // int stops at 2147483647 instead of wrapping round.
    const Case cases[] = {
        {"coin", "-250", &Global::coin, 0},
        {"coin", "abc", &Global::coin, 0},
        {"coin", "99999999999999", &Global::coin, 2147483647},
    };
    for (const Case& c : cases) {
        Global::getInstance();
        hubtest::exec(savePath, std::string("update keyAndValue set value = '") + c.stored +
                                    "' where key = '" + c.key + "'");
        Global* hub = restartHub();
        EXPECT_EQ(hub->*c.field, c.expected) << c.key << " " << c.stored;
    }
    // Stamina has an upper limit as well, 30: 31 and 9000 both read as 30, while 12 lies within
    // the range and stays as it is.
    const std::pair<const char*, int> stamina[] = {{"-7", 0}, {"31", 30}, {"9000", 30}, {"x", 0}, {"12", 12}};
    for (const auto& [stored, expected] : stamina) {
        hubtest::exec(savePath, std::string("update keyAndValue set value = '") + stored +
                                    "' where key = 'bodyPowerNum'");
        Global* hub = restartHub();
        EXPECT_EQ(hub->bodyPowerNum, expected) << stored;
        // The first top bar's refresh reads the count again: still never below 0 or above the cap.
        hub->getBodyPowerTime()->readyProcessForTime();
        EXPECT_GE(hub->bodyPowerNum, 0) << stored;
        EXPECT_LE(hub->bodyPowerNum, 30) << stored;
    }
}

}  // namespace
