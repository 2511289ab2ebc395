// Audio backends: the null backend's checks and records, the SDL backend on SDL's dummy
// device, its fall-back when no device opens, and preloads from many threads at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/null/NullAudioEngine.h"
#include "engine/audio/sdl/SdlAudioEngine.h"
#include "engine/io/FileUtils.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace {

// Both paths are relative. The tests need the first to be a playable file and the second to match
// no file at all.
constexpr const char* kBeep = "engine/audio/beep.ogg";
constexpr const char* kMissing = "engine/audio/none.ogg";

using testenv::ScopedEnv;

TEST(NullAudioTest, ChecksFilesAndRecordsWhatWasPlayed) {
    eng::NullAudioEngine audio;
    {
        testenv::LogCapture logs;
        EXPECT_TRUE(audio.preloadEffect(kBeep));
        EXPECT_TRUE(audio.isPreloaded(kBeep));
        EXPECT_TRUE(logs.lines().empty());
    }
    {
        // A fresh capture in its own block keeps the two failures below apart from the silent
        // successful preload above.
        testenv::LogCapture logs;
        EXPECT_FALSE(audio.preloadEffect(kMissing));
        EXPECT_EQ(audio.playEffect(kMissing, 1.f, 0.f, 1.f), 0);
        EXPECT_EQ(logs.lines().size(), 2u);  // one line per request
        EXPECT_EQ(logs.count(kMissing), 2u);
    }
    // Ids are positive and grow with each play, since 0 is what a failed play returns.
    const int first = audio.playEffect(kBeep, 1.f, 0.f, 1.f);
    const int second = audio.playEffect(kBeep, 1.5f, -1.f, 0.5f);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    audio.stopEffect(first);
    // The record keeps plays, not what is still sounding: the stopped first effect stays in it,
    // the same file appears twice, and the failed play of the missing file left no entry.
    EXPECT_EQ(audio.playedEffects(), (std::vector<std::string>{kBeep, kBeep}));

    EXPECT_FALSE(audio.isMusicPlaying());
    audio.playBackgroundMusic(kBeep, true);
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_TRUE(audio.isMusicLooping());
    EXPECT_EQ(audio.getMusicFile(), kBeep);
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isMusicPlaying());

    testenv::LogCapture logs;
    audio.playBackgroundMusic(kMissing, false);
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST(NullAudioTest, ProcessWideInstanceDefaultsToTheNullBackend) {
    // Drops whatever instance an earlier test left, so the next getInstance has to build the
    // default one.
    eng::AudioEngine::destroyInstance();
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->backendName(), "null");
    EXPECT_EQ(eng::AudioEngine::getInstance(), audio);

    auto replacement = std::make_unique<eng::NullAudioEngine>();
    // The plain pointer is taken before the move, because the unique_ptr is null afterwards and
    // the identity check needs the address.
    eng::NullAudioEngine* raw = replacement.get();
    eng::AudioEngine::setInstance(std::move(replacement));
    EXPECT_EQ(eng::AudioEngine::getInstance(), raw);
    // Setting null does not leave callers with null: the next getInstance supplies an engine
    // again.
    eng::AudioEngine::setInstance(nullptr);
    ASSERT_NE(eng::AudioEngine::getInstance(), nullptr);
    eng::AudioEngine::destroyInstance();
}

TEST(SdlAudioTest, FallsBackToNullWithOneLogLineWhenNoDeviceOpens) {
    // The variable must be set before create, because SDL picks its driver when audio is opened.
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    testenv::LogCapture logs;
    std::unique_ptr<eng::AudioEngine> audio = eng::SdlAudioEngine::create();
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->backendName(), "null");
    // One line in total, with each fragment counted once, means that the same line carries both
    // the cause and the consequence.
    EXPECT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.count("no sound device"), 1u);
    EXPECT_EQ(logs.count("the game runs without sound"), 1u);
    EXPECT_TRUE(audio->preloadEffect(kBeep));  // and it still works as the null backend
}

// The sound libraries' own complaints about a missing device stay off stderr; the one log
// line says it all.
TEST(SdlAudioTest, NoDeviceLeavesStderrQuiet) {
    // Names a real driver with an impossible card, so the failure comes from opening the device,
    // where the ALSA library may print messages of its own.
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    ScopedEnv card("AUDIODEV", "hw:99");  // a card no machine has
    const std::string captured = testenv::rootDir() + "/stderr.txt";
    // Text already buffered goes to the real stderr first; otherwise it could land in the capture
    // file and fail the comparison.
    std::fflush(stderr);
    // Swapping the descriptor itself, not a C++ stream, also catches C libraries that write
    // straight to stderr. The duplicate is the only way back to the original target.
    const int saved = dup(STDERR_FILENO);
    const int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
    std::string backend;
    {
        testenv::LogCapture logs;
        std::unique_ptr<eng::AudioEngine> audio = eng::SdlAudioEngine::create();
        // The name is copied into a string that outlives the engine. The engine is destroyed at
        // the end of this block, so its teardown output is captured too.
        backend = audio->backendName();
    }
    // Flushed again before the swap back, so that late buffered text reaches the file and not the
    // restored stderr.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(captured);
    std::stringstream text;
    text << in.rdbuf();
    // Decided only after stderr is restored, since GTEST_SKIP returns from the test at once.
    if (backend != "null") GTEST_SKIP() << "an ALSA device opened here";
    EXPECT_EQ(text.str(), "");
}

// Opens the SDL backend on the dummy driver for each test. Members are destroyed in reverse order,
// so the engine goes before the driver variable is put back. The sdl pointer only borrows from
// audio and dangles once audio is reset.
class SdlDummyAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = eng::SdlAudioEngine::create();
        ASSERT_NE(audio, nullptr);
        // When no device opens, create returns the null backend instead of null, so only the cast
        // tells which one came back.
        sdl = dynamic_cast<eng::SdlAudioEngine*>(audio.get());
        if (!sdl) GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    std::unique_ptr<eng::AudioEngine> audio;
    eng::SdlAudioEngine* sdl = nullptr;
};

TEST_F(SdlDummyAudioTest, PlaysAndStopsEffectsAndMusic) {
    EXPECT_TRUE(sdl->preloadEffect(kBeep));
    EXPECT_TRUE(sdl->preloadEffect(kBeep));  // already there
    const int id = sdl->playEffect(kBeep, 1.f, 0.5f, 0.8f);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(sdl->isEffectPlaying(id));
    const int pitched = sdl->playEffect(kBeep, 2.f, 0.f, 1.f);  // resampled copy
    ASSERT_GT(pitched, id);
    EXPECT_TRUE(sdl->isEffectPlaying(pitched));
    sdl->stopEffect(id);
    EXPECT_FALSE(sdl->isEffectPlaying(id));
    EXPECT_TRUE(sdl->isEffectPlaying(pitched));
    sdl->stopEffect(0);        // ignored
    sdl->unloadEffect(kBeep);  // also halts the resampled copy
    EXPECT_FALSE(sdl->isEffectPlaying(pitched));

    sdl->playBackgroundMusic(kBeep, true);
    EXPECT_TRUE(sdl->isMusicPlaying());
    sdl->pauseAll();
    sdl->resumeAll();
    sdl->stopBackgroundMusic();
    EXPECT_FALSE(sdl->isMusicPlaying());
}

TEST(AudioVolumeTest, VolumeIsClampedAndMutingKeepsIt) {
    eng::NullAudioEngine audio;
    EXPECT_FLOAT_EQ(audio.effectiveVolume(), 1.f);
    // Out-of-range values are pulled to the nearest end: 1.7 becomes 1 and -0.3 becomes 0.
    audio.setVolume(1.7f);
    EXPECT_FLOAT_EQ(audio.getVolume(), 1.f);
    audio.setVolume(-0.3f);
    EXPECT_FLOAT_EQ(audio.getVolume(), 0.f);
    audio.setVolume(0.6f);
    // Muting changes only the effective volume: with 0.6 set it reads 0 while muted, getVolume
    // still gives 0.6, and unmuting brings 0.6 back without another setVolume.
    audio.setMuted(true);
    EXPECT_FLOAT_EQ(audio.effectiveVolume(), 0.f);
    EXPECT_FLOAT_EQ(audio.getVolume(), 0.6f);
    audio.setMuted(false);
    EXPECT_FLOAT_EQ(audio.effectiveVolume(), 0.6f);
}

TEST_F(SdlDummyAudioTest, VolumeAndMuteReachTheMixer) {
    sdl->setVolume(0.5f);
    // SDL_mixer keeps volume in whole steps from 0 to 128, so a value read back can be off by up
    // to one step, about 0.008; the tolerance allows for that.
    EXPECT_NEAR(sdl->mixerEffectVolume(), 0.5f, 0.01f);
    EXPECT_NEAR(sdl->mixerMusicVolume(), 0.5f, 0.01f);
    sdl->setMuted(true);
    EXPECT_FLOAT_EQ(sdl->mixerEffectVolume(), 0.f);
    EXPECT_FLOAT_EQ(sdl->mixerMusicVolume(), 0.f);
    sdl->setMuted(false);
    EXPECT_NEAR(sdl->mixerEffectVolume(), 0.5f, 0.01f);
    // A new engine starts at full volume whatever the last one left in the mixer.
    audio.reset();
    // The old engine is already gone here. Assigning without the reset would run create first and
    // destroy the old engine after the new one had opened. The sdl member is stale from now on,
    // hence the new cast.
    audio = eng::SdlAudioEngine::create();
    auto* again = dynamic_cast<eng::SdlAudioEngine*>(audio.get());
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->mixerEffectVolume(), 1.f);
}

TEST_F(SdlDummyAudioTest, MissingOrBrokenFilesGiveOneLogLineEach) {
    struct Case {
        const char* file;
        const char* fragment;
    };
    // The two failures are told apart by their message: the first file does not exist, the second
    // exists but holds no decodable sound.
    const Case cases[] = {{kMissing, "cannot find"}, {"engine/audio/notaudio.ogg", "cannot decode"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testenv::LogCapture logs;
        EXPECT_FALSE(sdl->preloadEffect(c.file));
        EXPECT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.count(c.fragment), 1u);
    }
    testenv::LogCapture logs;
    EXPECT_EQ(sdl->playEffect(kMissing, 1.f, 0.f, 1.f), 0);
    sdl->playBackgroundMusic(kMissing, false);
    EXPECT_FALSE(sdl->isMusicPlaying());
    EXPECT_EQ(logs.lines().size(), 2u);
}

// Ten preloads started together, as the loading screen does; each finishes exactly once.
void preloadFromThreads(eng::AudioEngine& audio) {
    // Atomic because ten threads may increment it together. It counts successes, so a total of 10
    // means no caller was refused while another was loading the same file.
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i)
        threads.emplace_back([&audio, &ok] {
            if (audio.preloadEffect(kBeep)) ++ok;
        });
    // Joining comes before the check and before ok leaves scope, since the threads hold references
    // to it.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(ok.load(), 10);
}

TEST(AudioThreadTest, NullBackendPreloadsFromManyThreads) {
    eng::NullAudioEngine audio;
    preloadFromThreads(audio);
    EXPECT_TRUE(audio.isPreloaded(kBeep));
}

TEST(AudioThreadTest, FirstUseOfTheProcessWideInstanceFromManyThreads) {
    // Without an instance in place, the eight threads compete to create it, and all must end up
    // with the same pointer.
    eng::AudioEngine::destroyInstance();
    // Sized up front so that each thread writes only its own element and the vector never
    // reallocates; i is captured by value because the loop goes on changing it.
    std::vector<eng::AudioEngine*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            seen[i] = eng::AudioEngine::getInstance();
            seen[i]->preloadEffect(kBeep);
        });
    for (std::thread& t : threads) t.join();
    for (eng::AudioEngine* a : seen) EXPECT_EQ(a, seen[0]);
    eng::AudioEngine::destroyInstance();
}

TEST(AudioThreadTest, SdlBackendPreloadsFromManyThreads) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::unique_ptr<eng::AudioEngine> audio = eng::SdlAudioEngine::create();
    ASSERT_NE(audio, nullptr);
    preloadFromThreads(*audio);
    EXPECT_GT(audio->playEffect(kBeep, 1.f, 0.f, 1.f), 0);
}

// Different effects at once, as the loading screen's workers preload them: each decodes side
// by side with the others, the broken one fails alone, and every one that loaded plays.
TEST(AudioThreadTest, SdlBackendPreloadsDifferentEffectsFromManyThreads) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    std::unique_ptr<eng::AudioEngine> audio = eng::SdlAudioEngine::create();
    ASSERT_NE(audio, nullptr);
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::string dir = testenv::freshWritableDir();
    const std::vector<std::string> sources = {"sound/effect/lotteryMusic.ogg", "sound/effect/eatStar.ogg",
                                              kBeep, "engine/audio/notaudio.ogg"};
    std::vector<std::string> copies;
    for (int i = 0; i < 12; ++i) {
        // Twelve copies cycle through four sources, three of each, so copies 3, 7 and 11 are the
        // broken ones. Separate paths make them separate effects.
        const std::string& source = sources[size_t(i) % sources.size()];
        copies.push_back(dir + "/effect" + std::to_string(i) + ".ogg");
        // The temporary stream closes at the end of this statement, so each copy is complete on
        // disk before a thread reads it.
        std::ofstream(copies.back(), std::ios::binary) << files->getStringFromFile(source);
    }
    // Holds char, not bool: vector<bool> packs neighbours into shared bytes, and threads writing
    // different elements would then race.
    std::vector<char> loaded(copies.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < copies.size(); ++i)
        threads.emplace_back([&, i] { loaded[i] = audio->preloadEffect(copies[i]); });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < copies.size(); ++i) {
        // Uses the same modulo as the copying loop, so the two must change together.
        const bool broken = sources[i % sources.size()] == "engine/audio/notaudio.ogg";
        EXPECT_EQ(bool(loaded[i]), !broken) << i;
        if (!broken) {
            EXPECT_GT(audio->playEffect(copies[i], 1.f, 0.f, 1.f), 0) << i;
        }
    }
    audio->stopAllEffects();
    // Covers the broken copies as well, so unloading an effect that never loaded has to be
    // accepted.
    for (const std::string& copy : copies) audio->unloadEffect(copy);
}

}  // namespace
