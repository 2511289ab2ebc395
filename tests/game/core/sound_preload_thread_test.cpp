#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/MySoundClass.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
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

// A backend whose preloads each wait, up to a guard against hanging, until `together` of them
// run at once; it notes every file it was asked for.
class MeetingAudio final : public eng::AudioEngine {
public:
    explicit MeetingAudio(int together) : together_(together) {}
    bool preloadEffect(const std::string& filename) override {
        std::unique_lock<std::mutex> lock(mutex);
        asked.push_back(filename);
        ++inFlight;
        mostAtOnce = std::max(mostAtOnce, inFlight);
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return mostAtOnce >= together_; }))
            ++gaveUp;
        --inFlight;
        return true;
    }
    void unloadEffect(const std::string&) override {}
    int playEffect(const std::string&, float, float, float) override { return 0; }
    void stopEffect(int) override {}
    void stopAllEffects() override {}
    void playBackgroundMusic(const std::string&, bool) override {}
    void stopBackgroundMusic() override {}
    bool isMusicPlaying() const override { return false; }
    void pauseAll() override {}
    void resumeAll() override {}
    const char* backendName() const override { return "meeting"; }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> asked;
    int inFlight = 0, mostAtOnce = 0, gaveUp = 0;

private:
    const int together_;
};

// The sound engine decodes effects side by side, so the preloads spread over the workers as
// the pictures do: with one job taking them in turn, the first preload would wait for a second
// that never starts. Each file is preloaded once and reports once.
TEST_F(SoundPreloadThread, PreloadsRunOnSeveralWorkersAtOnce) {
    const int together = int(std::min(4u, eng::JobQueue::getInstance()->workerCount()));
    ASSERT_GE(together, 2);
    auto engine = std::make_unique<MeetingAudio>(together);
    MeetingAudio* meeting = engine.get();
    eng::AudioEngine::setInstance(std::move(engine));
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) files.push_back("sound/effect" + std::to_string(i) + ".ogg");
    std::vector<int> reports(files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i)
        MySoundClass::createNewInstance()->useAsyLoadSoundEffect(files[i], [&, i] { ++reports[i]; });
    eng::JobQueue::getInstance()->waitUntilIdle();
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(reports, std::vector<int>(files.size(), 1));
    EXPECT_EQ(meeting->gaveUp, 0);
    EXPECT_GE(meeting->mostAtOnce, together);
    std::vector<std::string> asked = meeting->asked;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, files);
}

}  // namespace
