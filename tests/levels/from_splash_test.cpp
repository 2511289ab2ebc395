// The game from its first frame: the committed replay from_splash.replay goes through the
// splash, the loading screen, the main menu, the chapter wheel and the confirmation panel into
// level 1 and wins it with three stars, headless at 1/60 s, as `jumpgame --replay` plays it.
#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/core/JobQueue.h"
#include "game/GameScene.h"
#include "menu/ConfirmEnterPass.h"
#include "menu/LoadingLayer.h"
#include "menu/MainMenu.h"
#include "menu/SelectPassRotate.h"
#include "menu/ShanPingLayer.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace {

class FromSplash : public menutest::MenuFixture {
protected:
    // Which screen runs, by its layer.
    std::string screen() {
        eng::Scene* s = running();
        if (menutest::findNode<ShanPingLayer>(s)) return "splash";
        if (menutest::findNode<LoadingLayer>(s)) return "loading";
        if (menutest::findNode<MainMenu>(s)) return "menu";
        if (menutest::findNode<SelectPassRotate>(s)) return "wheel";
        if (menutest::findNode<GameScene>(s)) return "level";
        return "fade";
    }
};

TEST_F(FromSplash, TheCommittedReplayGoesFromTheSplashToAWonFirstLevel) {
    auto replay = Replay::load(std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels/from_splash.replay");
    ASSERT_TRUE(replay);
    ASSERT_TRUE(replay->startsAtSplash());
    ASSERT_TRUE(replay->expectation());
    ASSERT_FALSE(Global::hasInstance());

    run(ShanPingLayer::scene());
    // The screens in the order they came, with the frame each came in.
    std::vector<std::pair<unsigned, std::string>> screens = {{1, screen()}};
    bool confirmed = false;
    // As jumpgame plays it: the frame after the first, the background work of the frames
    // before has finished.
    for (unsigned frame = 2; frame <= replay->lastFrame(); ++frame) {
        eng::JobQueue::getInstance()->waitUntilIdle();
        replay->queueFrame(frame);
        step();
        if (screen() != screens.back().second) screens.emplace_back(frame, screen());
        confirmed = confirmed || menutest::findNode<ConfirmEnterPass>(running());
    }
    const std::vector<std::pair<unsigned, std::string>> expected = {
        {1, "splash"}, {174, "loading"}, {175, "fade"}, {205, "menu"}, {272, "wheel"}, {362, "level"}};
    EXPECT_EQ(screens, expected);
    EXPECT_TRUE(confirmed) << "level 1 was started from its confirmation panel";
    EXPECT_EQ(Global::getInstance()->getPassIndex(), 1);
    EXPECT_EQ(Replay::resultLine(), "result won stars 3") << Replay::describePlayers();
    EXPECT_EQ(Replay::checkExpectation(*replay->expectation()), "");
}

}  // namespace
