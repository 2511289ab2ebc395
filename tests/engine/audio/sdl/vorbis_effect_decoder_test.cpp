// The effect decoder beside the mixer: it must give the samples the mixer's own loader gives,
// leave every file it cannot decode to the mixer, and decode on many threads at once.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/sdl/SdlAudioEngine.h"
#include "engine/audio/sdl/VorbisEffectDecoder.h"
#include "engine/io/FileUtils.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace {

std::string pathOf(const std::string& file) {
    return eng::FileUtils::getInstance()->fullPathForFilename(file);
}

// The mixer opened on SDL's dummy device, and the format it mixes in.
class VorbisEffectDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = eng::SdlAudioEngine::create();
        if (!dynamic_cast<eng::SdlAudioEngine*>(audio.get()))
            GTEST_SKIP() << "SDL has no dummy audio driver here";
        ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
    }
    bool decode(const std::string& path, std::vector<uint8_t>& samples) const {
        return eng::VorbisEffectDecoder::decodeFile(path, frequency, format, channels, samples);
    }
    testenv::ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    std::unique_ptr<eng::AudioEngine> audio;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
};

TEST_F(VorbisEffectDecoderTest, SamplesAreTheOnesTheMixerDecodes) {
    struct Case {
        const char* file;
        int tolerance;  // in 16-bit steps: a file at another rate is resampled, rounded differently
    };
    const Case cases[] = {
        {"engine/audio/beep.ogg", 1},          // 22 050 Hz mono, resampled and spread to stereo
        {"sound/effect/playerJump.ogg", 0},    // the game's: 44 100 Hz mono
        {"sound/effect/lotteryMusic.ogg", 0},  // its longest, several pages
    };
    ASSERT_EQ(format, AUDIO_S16SYS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = pathOf(c.file);
        std::vector<uint8_t> ours;
        ASSERT_TRUE(decode(path, ours));
        Mix_Chunk* mixer = Mix_LoadWAV(path.c_str());
        ASSERT_NE(mixer, nullptr) << Mix_GetError();
        ASSERT_EQ(ours.size(), size_t(mixer->alen));
        const auto* a = reinterpret_cast<const int16_t*>(ours.data());
        const auto* b = reinterpret_cast<const int16_t*>(mixer->abuf);
        int worst = 0;
        for (size_t i = 0; i < ours.size() / 2; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        Mix_FreeChunk(mixer);
        EXPECT_LE(worst, c.tolerance);
        EXPECT_GT(ours.size(), size_t(frequency / 20) * size_t(channels) * 2) << "more than 50 ms of sound";
    }
}

// A minimal 16-bit mono wave file of a short square wave.
void writeWave(const std::string& path) {
    const uint32_t rate = 22050, samples = 2205;
    std::vector<int16_t> data(samples);
    for (uint32_t i = 0; i < samples; ++i) data[i] = int16_t((i / 50) % 2 ? 8000 : -8000);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * 2));
}

TEST_F(VorbisEffectDecoderTest, FilesItCannotDecodeAreLeftToTheMixer) {
    const std::string dir = testenv::freshWritableDir();
    const std::string wave = dir + "/square.wav", empty = dir + "/empty.ogg", cut = dir + "/cut.ogg";
    writeWave(wave);
    std::ofstream(empty).close();
    {
        // The first page of a real file only: its headers are incomplete.
        std::ifstream in(pathOf("sound/effect/lotteryMusic.ogg"), std::ios::binary);
        std::string head(64, '\0');
        in.read(head.data(), std::streamsize(head.size()));
        std::ofstream(cut, std::ios::binary) << head;
    }
    const std::string cases[] = {wave, empty, cut, pathOf("engine/audio/notaudio.ogg"), dir + "/missing.ogg"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> samples(7, 1);
        EXPECT_FALSE(decode(path, samples));
        EXPECT_TRUE(samples.empty());
    }
    // The mixer still loads what it knows: the wave file plays, the others fail with one line.
    testenv::LogCapture logs;
    EXPECT_TRUE(audio->preloadEffect(wave));
    EXPECT_GT(audio->playEffect(wave, 1.f, 0.f, 1.f), 0);
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_FALSE(audio->preloadEffect(cut));
    EXPECT_EQ(logs.count("cannot decode"), 1u);
}

TEST_F(VorbisEffectDecoderTest, DecodesOnManyThreadsAtOnceGiveTheSamplesOfOne) {
    const std::vector<std::string> files = {pathOf("sound/effect/lotteryMusic.ogg"),
                                            pathOf("engine/audio/beep.ogg")};
    std::vector<std::vector<uint8_t>> alone(files.size());
    for (size_t f = 0; f < files.size(); ++f) ASSERT_TRUE(decode(files[f], alone[f]));
    constexpr size_t kThreads = 8;
    std::vector<std::vector<uint8_t>> results(kThreads);
    std::vector<char> ok(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { ok[t] = decode(files[t % files.size()], results[t]); });
    for (std::thread& t : threads) t.join();
    for (size_t t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(ok[t]) << t;
        EXPECT_EQ(results[t], alone[t % files.size()]) << t;
    }
}

}  // namespace
