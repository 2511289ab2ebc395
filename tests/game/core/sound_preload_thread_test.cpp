#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "core/MySoundClass.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "tests/support/TestEnv.h"

namespace {

class SoundPreloadThread : public ::testing::Test {
protected:
    void SetUp() override {
        auto engine = std::make_unique<eng::NullAudioEngine>();
        audio = engine.get();
        eng::AudioEngine::setInstance(std::move(engine));
        director = eng::Director::getInstance();
        director->runWithScene(eng::Scene::create());
    }
    void TearDown() override {
        eng::Director::destroyInstance();
        eng::AudioEngine::destroyInstance();
    }
    eng::NullAudioEngine* audio = nullptr;
    eng::Director* director = nullptr;
};

TEST_F(SoundPreloadThread, TenPreloadsStartedTogetherEachReportOnceOnTheMainThread) {
    const std::string dir = testenv::freshWritableDir();
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        files.push_back(dir + "/effect" + std::to_string(i) + ".ogg");
        if (i != 7) std::ofstream(files.back()) << "not really a sound";  // one is missing
    }
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> reports(files.size(), 0);
    int total = 0;
    bool allOnMainThread = true;
    for (size_t i = 0; i < files.size(); ++i) {
        MySoundClass::createNewInstance()->useAsyLoadSoundEffect(files[i], [&, i] {
            ++reports[i];
            ++total;
            allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
        });
    }
    EXPECT_EQ(total, 0);  // reports come in frames, never from the workers
    // Frames until every worker has reported (each frame runs the queued reports).
    for (long frames = 0; total < 10 && frames < 50000000; ++frames) {
        director->stepFrame(1.f / 60.f);
        std::this_thread::yield();
    }
    for (int i = 0; i < 30; ++i) director->stepFrame(1.f / 60.f);
    EXPECT_EQ(reports, std::vector<int>(10, 1));
    EXPECT_TRUE(allOnMainThread);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(audio->isPreloaded(files[i]), i != 7) << i;
}

}  // namespace
