// Recording a run: what the director dispatches (arrow keys and their letter twins, the pause
// key, fingers on the on-screen controls) is written as a replay that, played on a fresh level,
// ends exactly where the live run ended, with the live run's outcome as its "expect" line.
#include <gmock/gmock.h>

#include <string>

#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayRecorder.h"
#include "hud/GameUILayer.h"
#include "tests/game/game/LevelTestSupport.h"

namespace {

using ::testing::HasSubstr;

class ReplayRecording : public leveltest::LevelFixture {
protected:
    // Runs frames 1..last of the running level with the live input that `live(frame)` queues,
    // recording what the director dispatches; stops early once the level is decided.
    template <class Live>
    std::string recordRun(int level, unsigned last, Live live) {
        ReplayRecorder recorder(level);
        auto* director = eng::Director::getInstance();
        director->setInputObserver([&](const eng::Director::DispatchedInput& in) { recorder.record(in); });
        for (unsigned frame = 1; frame <= last && !recorder.isComplete(); ++frame) {
            recorder.beginFrame(frame);
            live(frame);
            step();
            recorder.endFrame(frame, Global::getInstance()->gameScene->getLevelOutcome());
        }
        director->setInputObserver(nullptr);
        return recorder.text();
    }

    eng::Vec2 controlCentre(eng::Sprite* control) const { return control->getPosition(); }
};

TEST_F(ReplayRecording, ARecordedRunPlaysBackTheSame) {
    // Level 1 as its committed replay wins it, but played with the letter keys, Space and a
    // finger on the on-screen jump button instead of some of the arrows.
    auto committed = Replay::load(std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/level1.replay");
    ASSERT_TRUE(committed);
    ASSERT_NE(startLevel(1), nullptr);
    GameUILayer* ui = Global::getInstance()->gameUILayer;
    ASSERT_NE(ui, nullptr);
    const eng::Vec2 jumpButton = controlCentre(ui->getJumpControl());
    int jumps = 0;
    const std::string text = recordRun(1, committed->lastFrame(), [&](unsigned frame) {
        auto* director = eng::Director::getInstance();
        for (const ReplayEvent& e : committed->events()) {
            if (e.frame != frame) continue;
            const bool down = e.kind == ReplayEvent::Kind::KeyDown;
            if (e.key == eng::KeyCode::RIGHT_ARROW) {
                director->queueKey(eng::KeyCode::D, down);
            } else if (e.key == eng::KeyCode::UP_ARROW) {
                // Alternate: a finger on the jump button, Space, the up arrow.
                if (down) ++jumps;
                if (jumps % 3 == 1)
                    director->queueTouch(
                        down ? eng::Director::TouchPhase::Began : eng::Director::TouchPhase::Ended, 1,
                        jumpButton);
                else
                    director->queueKey(jumps % 3 == 2 ? eng::KeyCode::SPACE : eng::KeyCode::UP_ARROW, down);
            } else {
                director->queueKey(e.key, down);
            }
        }
        // Sound keys change nothing in a level and are not recorded.
        if (frame == 3) director->queueKey(eng::KeyCode::M, true);
    });
    const std::string livePlayers = Replay::describePlayers();
    const std::string liveResult = Replay::resultLine();
    ASSERT_EQ(liveResult, "result won stars 3") << livePlayers;

    EXPECT_THAT(text, HasSubstr("level 1\n"));
    EXPECT_THAT(text, HasSubstr(" key down d\n"));
    EXPECT_THAT(text, HasSubstr(" key down space\n"));
    EXPECT_THAT(text, HasSubstr(" touch began 1 "));
    EXPECT_THAT(text, HasSubstr("expect won stars 3\n"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("key down m")));

    auto recorded = Replay::parse(text, "recorded");
    ASSERT_TRUE(recorded) << text;
    ASSERT_TRUE(recorded->expectation());
    eng::Director::destroyInstance();
    ASSERT_NE(startLevel(1), nullptr);
    play(*recorded);
    EXPECT_EQ(Replay::resultLine(), liveResult);
    EXPECT_EQ(Replay::checkExpectation(*recorded->expectation()), "");
}

TEST_F(ReplayRecording, ALostRunEndsBeforeTheRestartWithExpectFailed) {
    // A level without ground: the player falls out.
    const int level = leveltest::installLevelFixture("pit_with_door.tmx");
    ASSERT_NE(startLevel(level), nullptr);
    const std::string text = recordRun(level, 1200, [](unsigned frame) {
        if (frame == 1) eng::Director::getInstance()->queueKey(eng::KeyCode::RIGHT_ARROW, true);
    });
    ASSERT_EQ(Replay::resultLine(), "result failed");
    EXPECT_THAT(text, HasSubstr("1 key down right\n"));
    EXPECT_THAT(text, HasSubstr("expect failed\n"));
    auto recorded = Replay::parse(text, "recorded");
    ASSERT_TRUE(recorded);
    // It ends a few frames after the fall, well before a spent life rebuilds the level.
    EXPECT_LT(recorded->lastFrame(), 200u);
    eng::Director::destroyInstance();
    ASSERT_NE(startLevel(level), nullptr);
    play(*recorded);
    EXPECT_EQ(Replay::checkExpectation(*recorded->expectation()), "");
}

TEST_F(ReplayRecording, AnUndecidedRunHasNoExpectLine) {
    ASSERT_NE(startLevel(1), nullptr);
    const std::string text = recordRun(1, 40, [](unsigned frame) {
        if (frame == 5) eng::Director::getInstance()->queueKey(eng::KeyCode::ESCAPE, true);
        if (frame == 6) eng::Director::getInstance()->queueKey(eng::KeyCode::ESCAPE, false);
    });
    EXPECT_THAT(text, HasSubstr("5 key down escape\n6 key up escape\n"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("expect")));
    EXPECT_THAT(text, HasSubstr("end 40\n"));
    EXPECT_TRUE(Replay::parse(text, "recorded"));
}

}  // namespace
