// The monkey itself, run in this process as `jumpgame --headless --monkey SEED --frames N` runs
// it: one seed gives the same events and the same result every time, other seeds other events,
// a run long enough goes through the game's screens with every invariant holding, the seeds that
// found faults once hold now, and a broken save stops a run with the invariant it breaks.
#include "Monkey.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "MonkeySaveLog.h"
#include "core/GameApplication.h"
#include "core/Global.h"
#include "core/MyJniClass.h"
#include "core/MySqilteObjec.h"
#include "economy/TopUI.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "host/DesktopHost.h"
#include "menu/MainMenu.h"
#include "menu/ShanPingLayer.h"
#include "tests/game/core/HubTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

class MonkeyRun : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        MyJniClass::setHostBridge(nullptr);
        TopUI::setMainMenuFactory(nullptr);
        GameApplication::setFirstSceneFactory(nullptr);
        eng::AudioEngine::destroyInstance();
        eng::TextureCache::getInstance()->setSizeOnly(false);
    }

    // A new game: no hub, director or pictures of the run before, a fresh data folder.
    void reset() {
        eng::JobQueue::getInstance()->waitUntilIdle();
        eng::Director::destroyInstance();
        Global::destroyInstanceForTests();
        eng::TextureCache::destroyInstance();
        testenv::freshWritableDir();
    }

    // As main() sets up a headless --monkey run; on the save of the data folder as it is when
    // `fresh` is false.
    MonkeyResult run(uint32_t seed, unsigned frames, bool fresh = true) {
        if (fresh) reset();
        eng::AudioEngine::setInstance(std::make_unique<eng::NullAudioEngine>());
        eng::TextureCache::getInstance()->setSizeOnly(true);
        MyJniClass::setHostBridge(&host_);
        TopUI::setMainMenuFactory([] { return MainMenu::scene(); });
        GameApplication::setFirstSceneFactory([] { return ShanPingLayer::scene(); });
        MonkeyOptions options;
        options.seed = seed;
        options.frames = frames;
        options.savePath = eng::FileUtils::getInstance()->getWritablePath() + MySqilteObjec::kFileName;
        options.replaysDir = std::string(JUMPGAME_SOURCE_DIR) + "/tests/levels";
        options.saveStates = saveStates_;
        GameApplication app;
        MonkeyResult result = runMonkey(options, app);
        lastSummary_ = describeMonkeyRun(options, result);
        if (!result.passed) {
            lastSummary_ +=
                "broken at frame " + std::to_string(result.failedFrame) + ": " + result.failure + "\n";
            for (const std::string& e : result.recentEvents) lastSummary_ += "  " + e + "\n";
        }
        return result;
    }

    static std::set<std::string> screens(const MonkeyResult& r) {
        std::set<std::string> names;
        for (const auto& [name, frames] : r.screens) names.insert(name);
        return names;
    }

    DesktopHost host_;
    std::string lastSummary_;
    std::FILE* saveStates_ = nullptr;
};

std::string contentsOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        out = saveContents(db);
    sqlite3_close(db);
    return out;
}

std::string readAll(std::FILE* file) {
    std::string out;
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
    return out;
}

TEST_F(MonkeyRun, OneSeedGivesTheSameEventsAndTheSameResult) {
    const MonkeyResult first = run(7, 3000);
    ASSERT_TRUE(first.passed) << lastSummary_;
    const MonkeyResult second = run(7, 3000);
    ASSERT_TRUE(second.passed) << lastSummary_;
    EXPECT_EQ(first.frames, 3000u);
    EXPECT_GT(first.events, 300u);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.eventDigest, second.eventDigest);
    EXPECT_EQ(first.screens, second.screens);
    EXPECT_EQ(first.exits, second.exits);
    EXPECT_EQ(first.clockSeconds, second.clockSeconds);

    const MonkeyResult other = run(8, 3000);
    ASSERT_TRUE(other.passed) << lastSummary_;
    EXPECT_NE(other.eventDigest, first.eventDigest);
}

// The save states a kill harness compares with: one per change, in frame order, the same in
// every run of a seed, and the last is what the file holds when the run is over (the stamina
// worker, stopped at the end, once counted its released sleeps as seconds and wrote a point
// after the last frame in some runs and not in others).
TEST_F(MonkeyRun, TheSaveStatesItWritesAreEveryChangeAndTheLastIsWhatTheFileHolds) {
    std::vector<std::vector<MonkeySaveRecord>> runs;
    for (int i = 0; i < 2; ++i) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        saveStates_ = file;
        const MonkeyResult r = run(3, 8000);
        saveStates_ = nullptr;
        const std::string text = readAll(file);
        std::fclose(file);
        ASSERT_TRUE(r.passed) << lastSummary_;
        const std::vector<MonkeySaveRecord> records = parseMonkeySaveLog(text);
        ASSERT_GT(records.size(), 5u) << text;
        unsigned frame = 0;
        bool clockTicks = false;
        for (size_t k = 0; k < records.size(); ++k) {
            EXPECT_GE(records[k].frame, frame);
            frame = records[k].frame;
            clockTicks |= records[k].phase == "clock";
            EXPECT_TRUE(records[k].phase == "clock" || records[k].phase == "frame") << records[k].phase;
            if (k > 0) {
                EXPECT_NE(records[k].contents, records[k - 1].contents) << "a record of no change";
            }
        }
        EXPECT_TRUE(clockTicks);
        EXPECT_NE(records.front().contents.find("keyAndValue:"), std::string::npos);
        EXPECT_EQ(records.back().contents,
                  contentsOf(eng::FileUtils::getInstance()->getWritablePath() + MySqilteObjec::kFileName))
            << "the file changed after the last frame";
        runs.push_back(records);
    }
    for (size_t i = 1; i < runs.size(); ++i) {
        ASSERT_EQ(runs[i].size(), runs[0].size());
        for (size_t k = 0; k < runs[0].size(); ++k) {
            EXPECT_EQ(runs[i][k].frame, runs[0][k].frame);
            EXPECT_EQ(runs[i][k].contents, runs[0][k].contents);
        }
    }
}

// A record cut off by a kill is left out; the whole ones before it are read.
TEST(MonkeySaveLog, ARecordCutOffIsLeftOut) {
    const std::string whole = "save 12 frame 12 chapter wheel\nkeyAndValue\n";
    const std::string text = whole + "save 40 clock 4 level\nab\nc" + "save 41 frame 9 win\nkey";
    const std::vector<MonkeySaveRecord> records = parseMonkeySaveLog(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].frame, 12u);
    EXPECT_EQ(records[0].phase, "frame");
    EXPECT_EQ(records[0].front, "chapter wheel");
    EXPECT_EQ(records[0].contents, "keyAndValue\n");
    EXPECT_EQ(records[1].contents, "ab\nc");
    EXPECT_TRUE(parseMonkeySaveLog("save 3 frame").empty());
}

// Four runs of 200 s each start and win levels from the wheel and from the caves, open the panels
// of the economy and leave the game through its exit dialog (the monkey starts it again at the
// main menu), with every invariant holding. (The screens that take longer to reach, the
// lottery's prize, the fail screen and a cave's level list, come in longer runs; a change of
// any screen changes which frames a seed reaches them at, so they are not asked for here.)
TEST_F(MonkeyRun, FourShortRunsGoThroughTheScreensWithEveryInvariantHolding) {
    std::set<std::string> seen;
    unsigned won = 0, exits = 0;
    std::map<std::string, uint64_t> sources;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        const MonkeyResult r = run(seed, 12000);
        ASSERT_TRUE(r.passed) << lastSummary_;
        for (const auto& [name, frames] : r.screens) seen.insert(name);
        won += r.levelsWon;
        exits += r.exits;
        for (const auto& [source, n] : r.eventsBySource) sources[source] += n;
    }
    for (const char* screen : {"splash", "loading", "main menu", "chapter wheel", "confirmation",
                               "stamina panel", "video coins", "character selection", "lottery", "level",
                               "help card", "pause", "win", "cave select", "exit dialog", "video"})
        EXPECT_TRUE(seen.count(screen)) << screen << " never seen";
    EXPECT_GT(won, 0u);
    EXPECT_GT(exits, 0u);
    for (const char* source : {"finger", "keyboard", "gamepad", "mouse", "replay"})
        EXPECT_GT(sources[source], 0u) << source;
}

// Seeds that found a fault once, each run just past the frame where it broke an invariant. Any
// change to a screen or to the monkey changes what a seed plays, so these hold only as ordinary
// runs afterwards; the tests beside the mended code show each fault on its own.
TEST_F(MonkeyRun, SeedsThatFoundFaultsHoldNow) {
    struct Found {
        uint32_t seed;
        unsigned frames;
        const char* fault;
    };
    const Found found[] = {
        {145, 300, "two fingers on the top bar's two \"+\": the stamina and video-coin panels side by side"},
        {195, 9500, "a finger on reset while Esc opened the pause: the confirmation beside the pause panel"},
        {45, 2450, "the lottery's prize panel beside the video-coin panel opened during the draw"},
        {245, 17500,
         "the last life lost under the confirmation that reset opened: the fail screen beside it"},
    };
    for (const Found& f : found) {
        SCOPED_TRACE(f.fault);
        const MonkeyResult r = run(f.seed, f.frames);
        EXPECT_TRUE(r.passed) << lastSummary_;
        EXPECT_EQ(r.frames, f.frames);
    }
}

// A save that breaks an invariant stops the run at the first frame that reads it (the loading
// screen's), with the invariant in words.
TEST_F(MonkeyRun, ABrokenSaveStopsTheRunWithTheInvariantItBreaks) {
    Global::getInstance();  // writes the first-run save
    Global::destroyInstanceForTests();
    const std::string save = eng::FileUtils::getInstance()->getWritablePath() + MySqilteObjec::kFileName;
    hubtest::exec(save, "update passData set status = 'unlock' where passNum = '4'");
    const MonkeyResult r = run(1, 600, false);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.failure,
              "level 5 is unlocked while level 2 before it is locked: levels unlock only in order");
    EXPECT_GT(r.failedFrame, 1u);
    EXPECT_LT(r.failedFrame, 600u);
    EXPECT_EQ(r.frames, r.failedFrame);
    EXPECT_FALSE(r.recentEvents.empty());
}

}  // namespace
