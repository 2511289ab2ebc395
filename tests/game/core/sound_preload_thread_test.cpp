#include <gtest/gtest.h>

#include <atomic>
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

// A backend that notes the order of the preloads and how many ran at once.
class RecordingAudio final : public eng::AudioEngine {
public:
    bool preloadEffect(const std::string& filename) override {
        const int now = ++inFlight;
        int seen = mostAtOnce.load();
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        // Long enough for the workers to pick up whatever else is queued.
        for (int i = 0; i < 200; ++i) std::this_thread::yield();
        {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(filename);
        }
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
    const char* backendName() const override { return "recording"; }

    std::atomic<int> inFlight{0}, mostAtOnce{0};
    std::mutex mutex;
    std::vector<std::string> order;
};

// The mixer decodes one effect at a time; a job per file would park a worker per waiting file
// on its lock. The preloads take their turns on one job instead, in the order asked for, and
// report as each is done.
TEST_F(SoundPreloadThread, PreloadsTakeTurnsOnOneWorkerInTheOrderAskedFor) {
    auto engine = std::make_unique<RecordingAudio>();
    RecordingAudio* recording = engine.get();
    eng::AudioEngine::setInstance(std::move(engine));
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) files.push_back("sound/effect" + std::to_string(i) + ".ogg");
    int reports = 0;
    for (const std::string& file : files)
        MySoundClass::createNewInstance()->useAsyLoadSoundEffect(file, [&] { ++reports; });
    eng::JobQueue::getInstance()->waitUntilIdle();
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(reports, 10);
    EXPECT_EQ(recording->order, files);
    EXPECT_EQ(recording->mostAtOnce.load(), 1);
    // A second burst after the first is done starts the turns again.
    MySoundClass::createNewInstance()->useAsyLoadSoundEffect("sound/late.ogg", [&] { ++reports; });
    eng::JobQueue::getInstance()->waitUntilIdle();
    director->stepFrame(1.f / 60.f);
    EXPECT_EQ(reports, 11);
    EXPECT_EQ(recording->order.back(), "sound/late.ogg");
}

}  // namespace
