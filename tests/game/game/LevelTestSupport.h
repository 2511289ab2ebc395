// Helpers for level tests: a fresh data directory, hub and director per test, a recording
// audio backend, level files taken from tests/fixtures/maps, and frame stepping at 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/PlayerManager.h"
#include "game/replay/Replay.h"
#include "tests/support/TestEnv.h"

namespace leveltest {

inline constexpr float kDt = 1.f / 60.f;

// Remembers every sound asked for, whether or not the file exists.
class RecordingAudio final : public eng::AudioEngine {
public:
    bool preloadEffect(const std::string&) override { return true; }
    void unloadEffect(const std::string&) override {}
    int playEffect(const std::string& file, float, float, float) override {
        effects.push_back(file);
        return int(effects.size());
    }
    void stopEffect(int) override {}
    void stopAllEffects() override {}
    void playBackgroundMusic(const std::string& file, bool loop) override {
        music = file;
        musicLoops = loop;
    }
    void stopBackgroundMusic() override { music.clear(); }
    bool isMusicPlaying() const override { return !music.empty(); }
    void pauseAll() override {}
    void resumeAll() override {}
    const char* backendName() const override { return "recording"; }

    size_t count(const std::string& file) const {
        size_t n = 0;
        for (const auto& e : effects) n += e == file;
        return n;
    }

    std::vector<std::string> effects;
    std::string music;
    bool musicLoops = false;
};

// The level number of a level file a test writes: from 901 up, one sequence for the whole
// process, so that files written by different helpers never share a number however many tests
// one process runs.
inline int newTestLevelNumber() {
    static int next = 901;
    return next++;
}

// Makes tests/fixtures/maps/<fixture> the level file of a level number of its own and returns
// that number. The copies live in a folder searched before the assets.
inline int installLevelFixture(const std::string& fixture) {
    static std::map<std::string, int> numbers;
    static bool searchPathAdded = false;
    const std::string folder = testenv::rootDir() + "/levelmaps";
    if (!searchPathAdded) {
        std::filesystem::create_directories(folder + "/map");
        eng::FileUtils::getInstance()->addSearchPath(folder, true);
        searchPathAdded = true;
    }
    auto it = numbers.find(fixture);
    if (it != numbers.end()) return it->second;
    const int number = newTestLevelNumber();
    std::filesystem::copy_file(testenv::fixturesDir() + "/maps/" + fixture,
                               folder + "/map/level" + std::to_string(number) + ".tmx",
                               std::filesystem::copy_options::overwrite_existing);
    numbers[fixture] = number;
    return number;
}

class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::destroyInstance();
        Global::destroyInstanceForTests();
        // An empty texture cache and the first random numbers, as a new process has them (a
        // cache that outlived the director may still wait for decodes whose hand-over went with
        // it, and would never load those files again).
        eng::TextureCache::destroyInstance();
        eng::fixRandomSeed(testenv::kRandomSeed);
        testenv::freshWritableDir();
        auto recording = std::make_unique<RecordingAudio>();
        audio = recording.get();
        eng::AudioEngine::setInstance(std::move(recording));
    }

    void TearDown() override {
        eng::Director::destroyInstance();
        Global::destroyInstanceForTests();
        eng::AudioEngine::destroyInstance();
        audio = nullptr;
    }

    // Builds and runs the level scene of a fixture map (or of a real level number).
    // Most fixture maps have no exit door, which wins at the first update; their tests are
    // about the level itself, so the control layer is not told (the scene still records it).
    GameScene* startFixture(const std::string& fixture) {
        GameScene* scene = startLevel(installLevelFixture(fixture));
        if (scene) Global::getInstance()->levelOutcomeListener = nullptr;
        return scene;
    }
    GameScene* startLevel(int number) {
        Global::getInstance()->setPassIndex(number);
        eng::Scene* scene = GameScene::scene();
        if (!scene) return nullptr;
        eng::Director::getInstance()->runWithScene(scene);
        return Global::getInstance()->gameScene;
    }

    void step(int frames = 1, float dt = kDt) {
        for (int i = 0; i < frames; ++i) eng::Director::getInstance()->stepFrame(dt);
    }
    // Queues a key for the next frame and runs that frame.
    void key(eng::KeyCode code, bool pressed) {
        eng::Director::getInstance()->queueKey(code, pressed);
        step();
    }

    GameLayer* layer() const { return Global::getInstance()->gameLayer; }
    PlayerManager* manager() const { return layer()->getPlayerManager(); }
    b2World* world() const { return layer()->getB2PhysicWorld(); }
    GamePlayer* player(size_t i = 0) const {
        const auto& players = manager()->getPlayerVector();
        return i < players.size() ? players[i] : nullptr;
    }

    // Plays a replay from frame 1 to its last frame on the running scene.
    void play(const Replay& replay) {
        for (unsigned frame = 1; frame <= replay.lastFrame(); ++frame) {
            replay.queueFrame(frame);
            step();
        }
    }

    RecordingAudio* audio = nullptr;
};

}  // namespace leveltest
