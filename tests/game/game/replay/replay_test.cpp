// Replay files: reading, rejecting malformed lines, feeding the director's input queue, and
// the end-of-run report.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "tests/game/game/LevelTestSupport.h"
#include "tests/support/DirectorFixture.h"

namespace {

using eng::KeyCode;

// Ten lines give six events: the full-line comment, the blank line, "level" and "end" add none.
// One trailing comment and one carriage return are mixed in, to show that neither ends up in the
// word before it.
TEST(ReplayParse, ReadsEventsLevelAndEnd) {
    const std::string text =
        "# a comment line\n"
        "level 3\n"
        "\n"
        "1 key down right   # trailing comment\n"
        "1 key down jump\r\n"
        "5 key up jump\n"
        "7 touch began 2 100.5 90\n"
        "7 touch moved 2 120 90\n"
        "9 touch ended 2 130 91\n"
        "end 40\n";
    auto replay = Replay::parse(text, "mem");
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->level(), 3);
    // The last event is at frame 9, so 40 can only come from the "end" line, which may let a run
    // go on after its input stops.
    EXPECT_EQ(replay->lastFrame(), 40u);
    const auto& e = replay->events();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].frame, 1u);
    EXPECT_EQ(e[0].kind, ReplayEvent::Kind::KeyDown);
    EXPECT_EQ(e[0].key, KeyCode::RIGHT_ARROW);
    // A replay's word "jump" stands for the up arrow, so playback goes through the same key a
    // player would press.
    EXPECT_EQ(e[1].key, KeyCode::UP_ARROW);
    EXPECT_EQ(e[2].kind, ReplayEvent::Kind::KeyUp);
    EXPECT_EQ(e[3].kind, ReplayEvent::Kind::TouchBegan);
    EXPECT_EQ(e[3].touchId, 2);
    EXPECT_EQ(e[3].position, eng::Vec2(100.5f, 90.f));
    EXPECT_EQ(e[4].kind, ReplayEvent::Kind::TouchMoved);
    EXPECT_EQ(e[5].kind, ReplayEvent::Kind::TouchEnded);
    EXPECT_EQ(e[5].frame, 9u);
}

// Lines end at a newline (the last may lack one) and words at any run of blanks: the same
// replay laid out in other ways reads the same, and a faulty line is named by its number.
TEST(ReplayParse, BlanksAndLineEndsOfAnyKindSplitTheSame) {
    // The second layout lacks the final newline. The third separates words with tabs, a vertical
    // tab and a form feed, and ends lines with carriage returns. The fourth puts empty lines first
    // and comments after events.
    const char* layouts[] = {
        "level 2\n1 key down left\n4 touch began 1 10 20\n6 key up left\nend 30\n",
        "level 2\n1 key down left\n4 touch began 1 10 20\n6 key up left\nend 30",
        "\tlevel\t2\r\n1  key   down left \r\n4 touch\vbegan 1\f10 20\n\n  \n6 key up left\nend 30\n\n",
        "\n\nlevel 2 # the level\n \t\r\n1 key down left\n4 touch began 1 10 20\n6 key up left # up\nend 30",
    };
    for (const char* text : layouts) {
        // PrintToString escapes control characters, so a failure shows which layout broke even
        // though they differ mostly in invisible characters.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        auto replay = Replay::parse(text, "mem");
        ASSERT_TRUE(replay);
        EXPECT_EQ(replay->level(), 2);
        EXPECT_EQ(replay->lastFrame(), 30u);
        const auto& e = replay->events();
        ASSERT_EQ(e.size(), 3u);
        EXPECT_EQ(e[0].kind, ReplayEvent::Kind::KeyDown);
        EXPECT_EQ(e[0].key, KeyCode::LEFT_ARROW);
        EXPECT_EQ(e[1].kind, ReplayEvent::Kind::TouchBegan);
        EXPECT_EQ(e[1].position, eng::Vec2(10.f, 20.f));
        EXPECT_EQ(e[2].frame, 6u);
    }
    const std::pair<std::string, const char*> faulty[] = {
        {"1 key down left\n\n\n4 key down", "mem:4:"},
        {"\n1 key down left\r\n4 key down", "mem:3:"},
        {"level 2\nend 30\n\n7 key x left", "mem:4:"},
    };
    for (const auto& [text, where] : faulty) {
        // A new capture for each case keeps the count of one log line from including earlier
        // cases.
        testenv::LogCapture log;
        EXPECT_FALSE(Replay::parse(text, "mem"));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(where), std::string::npos) << log.lines()[0];
    }
}

// The last frame falls back to the last event's, here 12, and to 0 when there are no events. A
// text with nothing but a comment is still a valid replay, and level 0 means that no "level" line
// was given.
TEST(ReplayParse, WithoutEndTheLastEventsFrameEndsIt) {
    auto replay = Replay::parse("3 key down left\n12 key up left\n", "mem");
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->lastFrame(), 12u);
    EXPECT_EQ(replay->level(), 0);
    auto empty = Replay::parse("# nothing\n", "mem");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->lastFrame(), 0u);
}

TEST(ReplayParse, MalformedLineGivesNothingAndOneLogLineNamingIt) {
    // Each line is paired with a fragment of the message it must cause. The wording of a "start"
    // line is checked before its place: "start wheel" is well formed and fails for coming after an
    // event, while "start level" in the same spot fails for its form. 4294967296 is 2^32, one more
    // than 32 unsigned bits hold, so it is refused as no frame at all and not as one out of range.
    const std::pair<const char*, const char*> cases[] = {
        {"key down right", "frame number"},
        {"0 key down right", "frame number"},
        {"-2 key down right", "frame number"},
        {"x1 key down right", "frame number"},
        {"4 key down up", "keys are"},
        {"4 key pressed left", "\"down\" or \"up\""},
        {"4 key down", "FRAME key"},
        {"4 key down left extra", "FRAME key"},
        {"4 mouse down left", "\"key\" or \"touch\""},
        {"4", "\"key\" or \"touch\""},
        {"4 touch began 1 10", "FRAME touch"},
        {"4 touch began -1 10 10", "touch id"},
        {"4 touch began 1 ten 10", "touch position"},
        {"4 touch began 1 10 nan", "touch position"},
        {"4 touch lifted 1 10 10", "touch is"},
        {"level", "level N"},
        {"level 0", "level N"},
        {"end -5", "end FRAME"},
        {"end 0", "end FRAME"},
        // Frame numbers are capped, so "last frame + 1" cannot wrap and no run lasts for days.
        {"4294967295 key down left", "1 to 216000"},
        {"216001 key down left", "1 to 216000"},
        {"end 2000000000", "1 to 216000"},
        {"end 4294967296", "end FRAME"},
        {"expect", "expect won stars N"},
        {"expect won", "expect won stars N"},
        {"expect won stars 4", "expect won stars N"},
        {"expect won stars -1", "expect won stars N"},
        {"expect lost", "expect won stars N"},
        {"expect failed now", "expect won stars N"},
        {"start wheel", "before the first event"},
        {"start", "start wheel"},
        {"start level", "start wheel"},
        {"start splash now", "start splash"},
    };
    for (const auto& [line, reason] : cases) {
        testenv::LogCapture log;
        // The faulty line is always the third, after an event and a comment, so the expected
        // "bad.replay:3:" also proves that comment lines are counted. The good line behind it must
        // not add a second message.
        const std::string text =
            std::string("1 key down right\n# fine so far\n") + line + "\n9 key up right\n";
        EXPECT_FALSE(Replay::parse(text, "bad.replay")) << line;
        ASSERT_EQ(log.lines().size(), 1u) << line;
        EXPECT_NE(log.lines()[0].find("bad.replay:3:"), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(reason), std::string::npos) << line << " → " << log.lines()[0];
    }
}

TEST(ReplayParse, ExpectLinesAndTheHighestFrame) {
    const std::pair<const char*, const char*> cases[] = {
        {"expect won stars 3", "won stars 3"},
        {"expect won stars 0", "won stars 0"},
        {"expect failed", "failed"},
        {"expect playing", "playing"},
    };
    for (const auto& [line, described] : cases) {
        // The cap is inclusive: 216000 is accepted both as an event's frame and as the end. The
        // "expect" line stands first here, so it need not close the file.
        auto replay = Replay::parse(std::string(line) + "\n216000 key up left\nend 216000\n", "mem");
        ASSERT_TRUE(replay) << line;
        ASSERT_TRUE(replay->expectation()) << line;
        EXPECT_EQ(Replay::describe(*replay->expectation()), described);
        EXPECT_EQ(replay->lastFrame(), Replay::kMaxFrame);
    }
    // A replay without an "expect" line is valid and simply has no expectation, so callers must
    // test for one before dereferencing it.
    EXPECT_FALSE(Replay::parse("1 key down left\n", "mem")->expectation());
    testenv::LogCapture log;
    // Both lines are well formed; the second is refused because an expectation is already set, and
    // does not replace the first.
    EXPECT_FALSE(Replay::parse("expect failed\nexpect playing\n", "twice.replay"));
    EXPECT_TRUE(log.contains("one \"expect\" line"));
}

TEST(ReplayParse, OneStartLineBeforeTheEvents) {
    // "start" and "level" can be combined, and the level number is kept beside the starting point.
    // The splash replay below names no level and so reports 0.
    auto wheel = Replay::parse("# the whole loop\nstart wheel\nlevel 1\n3 touch began 0 92 180\n", "mem");
    ASSERT_TRUE(wheel);
    EXPECT_TRUE(wheel->startsAtWheel());
    EXPECT_FALSE(wheel->startsAtSplash());
    EXPECT_EQ(wheel->level(), 1);
    auto splash = Replay::parse("# the whole game\nstart splash\n300 touch began 0 640 360\n", "mem");
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->startsAtSplash());
    EXPECT_FALSE(splash->startsAtWheel());
    EXPECT_EQ(splash->level(), 0);
    EXPECT_EQ(splash->lastFrame(), 300u);
    EXPECT_FALSE(Replay::parse("1 key down left\n", "mem")->startsAtWheel());
    EXPECT_FALSE(Replay::parse("1 key down left\n", "mem")->startsAtSplash());
    // One capture collects the messages of the three refusals below, each told apart by its file
    // name. The second "start" line is refused whether it repeats the first or differs from it.
    testenv::LogCapture log;
    EXPECT_FALSE(Replay::parse("start wheel\nstart wheel\n", "twice.replay"));
    EXPECT_TRUE(log.contains("twice.replay:2: a replay has one \"start\" line"));
    EXPECT_FALSE(Replay::parse("start splash\nstart wheel\n", "both.replay"));
    EXPECT_TRUE(log.contains("both.replay:2: a replay has one \"start\" line"));
    EXPECT_FALSE(Replay::parse("5 key down left\nstart splash\n", "late.replay"));
    EXPECT_TRUE(log.contains("late.replay:2: a \"start\" line comes before the first event"));
}

// Equal frames are fine, since several events may share one; only a step back, here from 5 to 4,
// is refused. The later line is the one named.
TEST(ReplayParse, FramesMustNotGoDown) {
    testenv::LogCapture log;
    EXPECT_FALSE(Replay::parse("5 key down right\n4 key up right\n", "order.replay"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("order.replay:2:"), std::string::npos);
}

TEST(ReplayLoad, MissingFileIsLogged) {
    testenv::LogCapture log;
    EXPECT_FALSE(Replay::load("/nonexistent/dir/none.replay"));
    EXPECT_TRUE(log.contains("Replay: cannot find /nonexistent/dir/none.replay"));
}

// The directory carries the ".replay" ending, so its name cannot give it away: it exists and must
// be refused for what it is, with a message other than the one for a missing path.
TEST(ReplayLoad, DirectoryIsNoReplay) {
    const std::string dir = testenv::freshWritableDir() + "/replays.replay";
    std::filesystem::create_directories(dir);
    testenv::LogCapture log;
    EXPECT_FALSE(Replay::load(dir));
    EXPECT_TRUE(log.contains("is not a replay file"));
}

TEST(ReplayLoad, ReadsAFileFromDisk) {
    const std::string path = testenv::freshWritableDir() + "/walk.replay";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load() reads it. A named stream would still hold the text in its buffer.
    std::ofstream(path) << "2 key down left\n8 key up left\n";
    auto replay = Replay::load(path);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->events().size(), 2u);
}

class ReplayQueue : public testenv::DirectorFixture {};

TEST_F(ReplayQueue, EachFrameHandsItsEventsToTheDirectorInFileOrder) {
    // Keys and touches are written to one list, so their order relative to each other can be
    // checked too.
    std::vector<std::string> seen;
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [&](KeyCode k, eng::Event*) { seen.push_back("down " + std::to_string(int(k))); };
    keys->onKeyReleased = [&](KeyCode k, eng::Event*) { seen.push_back("up " + std::to_string(int(k))); };
    auto* touches = eng::EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [&](const std::vector<eng::Touch*>& t, eng::Event*) {
        // One entry per touch keeps the result the same whether two fingers arrive in one call or
        // in two.
        for (auto* x : t)
            seen.push_back("began " + std::to_string(x->getId()) + " " +
                           std::to_string(int(x->getLocation().x)));
    };
    touches->onTouchesEnded = [&](const std::vector<eng::Touch*>& t, eng::Event*) {
        for (auto* x : t) seen.push_back("ended " + std::to_string(x->getId()));
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, scene);

    auto replay = Replay::parse(
        "2 key down right\n2 key down jump\n2 touch began 0 100 100\n2 touch began 1 300 100\n"
        "3 key up jump\n5 touch ended 1 300 100\n",
        "mem");
    ASSERT_TRUE(replay);
    // queueFrame() only fills the director's queue; the listeners hear of it in the step that
    // follows. Frame 1 has no events, so nothing may arrive yet, not even those of frame 2.
    replay->queueFrame(1);
    step();
    EXPECT_TRUE(seen.empty());
    replay->queueFrame(2);
    step();
    const std::vector<std::string> frame2{"down " + std::to_string(int(KeyCode::RIGHT_ARROW)),
                                          "down " + std::to_string(int(KeyCode::UP_ARROW)), "began 0 100",
                                          "began 1 300"};
    EXPECT_EQ(seen, frame2);
    seen.clear();
    // Frame 4 has no events, so three steps yield just two entries: the key release of frame 3 and
    // the touch end of frame 5.
    for (unsigned f = 3; f <= 5; ++f) {
        replay->queueFrame(f);
        step();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"up " + std::to_string(int(KeyCode::UP_ARROW)), "ended 1"}));
}

class ReplayLevel : public leveltest::LevelFixture {};

TEST_F(ReplayLevel, DrivesThePlayersAndReportsThem) {
    ASSERT_NE(startFixture("two_spawns.tmx"), nullptr);
    // The key is held for frames 1 to 30 and released on 31; the "end" line then keeps the level
    // running up to frame 90 without input.
    auto replay = Replay::parse("1 key down right\n31 key up right\nend 90\n", "mem");
    ASSERT_TRUE(replay);
    play(*replay);
    // The total matches only if starting the level counted no frame of its own and play() ran
    // exactly up to the replay's last frame.
    EXPECT_EQ(eng::Director::getInstance()->getTotalFrames(), 90u);
    const float x0 = player(0)->getPixelPosition().x;
    EXPECT_GT(x0, 300.f);
    char expected[160];
    // The expected text is built from the live positions, so this checks the report's layout and
    // its rounding to one decimal. That the input moved the player is left to the bound above.
    std::snprintf(expected, sizeof expected,
                  "players 2\nplayer0 status 1 x %.1f y %.1f\nplayer1 status 1 x %.1f y %.1f\n",
                  double(player(0)->getPixelPosition().x), double(player(0)->getPixelPosition().y),
                  double(player(1)->getPixelPosition().x), double(player(1)->getPixelPosition().y));
    EXPECT_EQ(Replay::describePlayers(), expected);
}

// Both reports can be asked for before a level exists. The result line then reads the same as for
// a level still undecided, so only describePlayers() tells the two apart.
TEST_F(ReplayLevel, ReportWithoutALevel) {
    EXPECT_EQ(Replay::describePlayers(), "no level is running\n");
    EXPECT_EQ(Replay::resultLine(), "result playing");
}

// The result line follows the door manager's decision: a level whose player walks into its
// door is won with the stars taken on the way; one whose only player falls out is failed.
TEST_F(ReplayLevel, ResultLineAndExpectation) {
    ASSERT_NE(startFixture("pit_with_door.tmx"), nullptr);
    EXPECT_EQ(Replay::resultLine(), "result playing");
    // No input is needed: within 200 steps the player has fallen out and the level is decided.
    step(200);
    EXPECT_EQ(Replay::resultLine(), "result failed");
    // A default ReplayExpectation already expects a win, so only the stars are set here, while the
    // failed one below must set its result. A mismatch comes back as text naming both sides.
    ReplayExpectation won;
    won.stars = 3;
    EXPECT_EQ(Replay::checkExpectation(won), "expected won stars 3, got failed");
    ReplayExpectation failed;
    failed.result = ReplayExpectation::Result::Failed;
    EXPECT_EQ(Replay::checkExpectation(failed), "");
}

// A player who fell out is no longer counted, so the report has the count line alone and no line
// for the lost player.
TEST_F(ReplayLevel, ReportAfterThePlayerFellOut) {
    ASSERT_NE(startFixture("pit.tmx"), nullptr);
    step(200);
    EXPECT_EQ(Replay::describePlayers(), "players 0\n");
}

}  // namespace
