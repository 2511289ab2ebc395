// The two font backends the executable picks from: SDL_ttf in a window, FreeType headless.
// Hit areas and layouts follow the labels' sizes, so every text the game shows must come out
// the same size in both (within a pixel), and the FreeType backend must draw it alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Tools/GLES-Render/PhysicsDebugLayer.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SceneReader.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/Label.h"
#include "engine/render/freetype/FreeTypeFontRasterizer.h"
#include "engine/render/ttf/TtfFontRasterizer.h"
#include "hud/LevelStart.h"
#include "menu/LotteryLayer.h"
#include "menu/PlayerInfo.h"
#include "tests/support/DirectorFixture.h"
#include "tests/support/TestEnv.h"

namespace {

// The same file as DesktopHost::kFont; the two have to stay alike for the toast and dialog sizes
// to mean anything.
constexpr const char* kFont = "font/HKYuanMini.ttf";

// A text as the game shows it: its size and, for wrapped texts, the width it wraps at.
struct GameText {
    std::string text;
    float size;
    float wrapWidth = 0.f;
};

// Collects the texts to compare. Names, descriptions and some toasts come from the game's own
// classes and follow it by themselves; the literals are copies, so a text changed or added
// elsewhere has to be changed or added here too.
std::vector<GameText> gameTexts() {
    std::vector<GameText> texts;
    for (int id = 0; id < PlayerInfo::kCharacterCount; ++id) {
        texts.push_back({PlayerInfo::name(id), 28.f});  // top bar
        texts.push_back({PlayerInfo::name(id), 30.f});  // character selection
        texts.push_back({PlayerInfo::description(id), 30.f, 220.f});
    }
    texts.push_back({"点击屏幕继续", 30.f});  // main menu
    // Both ends of the counter's range of lengths: single digits, and a number of six digits.
    texts.push_back({PhysicsDebugLayer::statisticsText(0, 0), 18.f});
    texts.push_back({PhysicsDebugLayer::statisticsText(47, 123456), 18.f});
    // The desktop host's toasts (28), dialog titles (36, 40), buttons and countdown (30).
    for (const std::string& toast :
         {std::string("体力值已满~"), std::string(LevelStart::kCannotBuildToast),
          std::string(LotteryLayer::kAllOwnedToast),
          std::string("无法保存进度：/home/player/.local/share/jumpgame/jump.mqa"),
          std::string("截图没有保存成功"),
          std::string("截图已保存：/home/player/.local/share/jumpgame/screenshot-20261224-101500.png"),
          std::string("录像已保存：level12.replay"), std::string("录像没有保存成功")})
        texts.push_back({toast, 28.f});
    texts.push_back({"确定退出游戏吗？", 36.f});
    texts.push_back({"视频广告播放中…", 40.f});
    for (const char* caption : {"确定", "取消", "关闭", "0", "5", "15", "30"})
        texts.push_back({caption, 30.f});
    return texts;
}

class FontBackendsTest : public testenv::DirectorFixture {
protected:
    // Runs after a failed ASSERT too, so the FreeType backend that withBoth leaves in place does
    // not reach the next test.
    void TearDown() override {
        // Back to the backend every other test lays text out with.
        eng::FontRasterizer::setInstance(eng::TtfFontRasterizer::create());
        DirectorFixture::TearDown();
    }

    // What `make` builds, once with each backend.
    template <typename T>
    std::pair<T, T> withBoth(const std::function<T()>& make) {
        // The backend is one for the whole process, so make() has to create its labels inside the
        // call. T should be plain values such as sizes, not labels or faces, because the first
        // backend is replaced before the second run. The first of the pair is SDL_ttf's, the
        // second FreeType's.
        eng::FontRasterizer::setInstance(eng::TtfFontRasterizer::create());
        T window = make();
        eng::FontRasterizer::setInstance(eng::FreeTypeFontRasterizer::create());
        T headless = make();
        return {window, headless};
    }

    // openFace takes a full path, while labels are given the short name.
    static std::string fontPath() { return eng::FileUtils::getInstance()->fullPathForFilename(kFont); }
};

TEST_F(FontBackendsTest, EveryTextOfTheGameHasTheSameLabelSizeInBothBackends) {
    for (const GameText& t : gameTexts()) {
        auto [window, headless] = withBoth<eng::Size>([&] {
            eng::Label* label = eng::Label::createWithTTF(t.text, kFont, t.size, eng::Size(t.wrapWidth, 0.f),
                                                          eng::TextHAlignment::CENTER);
            // A label that could not be made becomes a width of -1: the check for a width above 0
            // catches it in the first backend, the comparison in the second.
            return label ? label->getContentSize() : eng::Size(-1.f, -1.f);
        });
        // Two empty labels would agree with each other, so the size has to be a real one first.
        ASSERT_GT(window.width, 0.f) << t.text;
        EXPECT_NEAR(headless.width, window.width, 1.f) << t.text << " at " << t.size;
        EXPECT_NEAR(headless.height, window.height, 1.f) << t.text << " at " << t.size;
    }
}

TEST_F(FontBackendsTest, TheSceneFilesLabelsHaveTheSameSizesInBothBackends) {
    for (const char* file : {"studioCSB/Loading.csb", "studioCSB/selectPass.csb"}) {
        auto [window, headless] = withBoth<std::vector<eng::Size>>([&] {
            std::vector<eng::Size> sizes;
            // A std::function, because the lambda calls itself. It notes a parent before its
            // children, in child order, so the same index means the same label in both runs.
            std::function<void(eng::Node*)> walk = [&](eng::Node* node) {
                if (dynamic_cast<eng::Label*>(node)) sizes.push_back(node->getContentSize());
                for (eng::Node* child : node->getChildren()) walk(child);
            };
            // A scene that does not load leaves the list empty, which the check for an empty list
            // below turns into a failure.
            if (eng::Node* root = eng::SceneReader::createNodeWithFile(file)) walk(root);
            return sizes;
        });
        ASSERT_FALSE(window.empty()) << file;
        // Has to stop the test: the loop indexes both lists by the first one's length.
        ASSERT_EQ(headless.size(), window.size()) << file;
        for (size_t i = 0; i < window.size(); ++i) {
            EXPECT_NEAR(headless[i].width, window[i].width, 1.f) << file << " label " << i;
            EXPECT_NEAR(headless[i].height, window[i].height, 1.f) << file << " label " << i;
        }
    }
}

// Beyond the sizes the game uses: every text at every size from 8 to 64, plain and outlined,
// also texts that kerning changes ("AVAWAY"), spaces only and broken UTF-8.
TEST_F(FontBackendsTest, LineWidthsAndLineSkipsAgreeAtEverySize) {
    std::vector<std::string> texts;
    for (const GameText& t : gameTexts()) texts.push_back(t.text);
    // "\xE5\x8A" is a three-byte character cut off after two bytes, and 0xFF occurs nowhere in
    // valid UTF-8; both backends have to measure such texts alike.
    for (const char* extra : {"AVAWAY To", "Yes, we can. TV LT", " ", "   ", "a b", "\xE5\x8A", "x\xFFy"})
        texts.push_back(extra);
    // Used directly and not installed as the current backend. They are kept for the whole test, as
    // the faces they hand out are plain pointers.
    auto ttf = eng::TtfFontRasterizer::create();
    auto freetype = eng::FreeTypeFontRasterizer::create();
    int compared = 0;
    for (int outline : {0, 2}) {
        for (int size = 8; size <= 64; ++size) {
            eng::FontFace* window = ttf->openFace(fontPath(), size, outline);
            eng::FontFace* headless = freetype->openFace(fontPath(), size, outline);
            ASSERT_TRUE(window && headless) << size;
            // Line skips must be equal, not just close: a pixel of difference on each line would
            // add up in a wrapped text.
            EXPECT_EQ(headless->lineSkip(), window->lineSkip()) << size;
            for (const std::string& text : texts) {
                EXPECT_NEAR(headless->textWidth(text), window->textWidth(text), 1)
                    << "\"" << text << "\" at " << size << " outline " << outline;
                ++compared;
            }
        }
    }
    // Guards against a list that has shrunk unnoticed. Two outlines times 57 sizes make 114
    // comparisons for each text, so at least 71 texts are needed: 114 * 70 is 7980, 114 * 71 is
    // 8094.
    EXPECT_GT(compared, 8000);
}

// Mean difference of two coverage pictures of the same size, 0 to 255.
double meanAlphaDifference(const eng::Image& a, const eng::Image& b) {
    // Compares only the lowest byte of each pixel, the alpha. Both pictures must have the same
    // size, since b is read at a's coordinates, and must not be empty, since the sum is divided by
    // the number of pixels. One pixel off by 255 in a picture of 100 gives 2.55.
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            sum += std::abs(int(a.pixelAt(x, y) & 0xFF) - int(b.pixelAt(x, y) & 0xFF));
    return sum / double(a.getWidth() * a.getHeight());
}

TEST_F(FontBackendsTest, LinesAreDrawnAlikeWithAndWithoutOutline) {
    auto ttf = eng::TtfFontRasterizer::create();
    auto freetype = eng::FreeTypeFontRasterizer::create();
    // Each outline width is drawn at three of the sizes the game uses, with a name, a description
    // and a text that mixes kerned letters, digits and a Chinese character.
    for (int outline : {0, 1, 2, 3}) {
        for (float size : {18.f, 28.f, 40.f}) {
            eng::FontFace* window = ttf->openFace(fontPath(), int(size), outline);
            eng::FontFace* headless = freetype->openFace(fontPath(), int(size), outline);
            ASSERT_TRUE(window && headless);
            for (const std::string& text :
                 {PlayerInfo::name(0), PlayerInfo::description(12), std::string("AVA 76人")}) {
                const eng::Image a = window->renderLine(text), b = headless->renderLine(text);
                // The sizes are asserted first because the picture comparison below relies on
                // them.
                ASSERT_EQ(b.getWidth(), a.getWidth()) << text << " outline " << outline;
                ASSERT_EQ(b.getHeight(), a.getHeight()) << text << " outline " << outline;
                // The limit is half a step of 255 on average. Blank pixels count as well, so a
                // picture with much empty space hides more of a difference in its glyphs.
                EXPECT_LT(meanAlphaDifference(a, b), 0.5) << text << " at " << size << " outline " << outline;
                // The shift drops the alpha and leaves the three colour bytes. The corner pixel
                // has to be white even where no glyph covers it.
                EXPECT_EQ(b.pixelAt(0, 0) >> 8, 0xFFFFFFu) << "white glyphs, coverage in alpha";
            }
        }
    }
}

TEST_F(FontBackendsTest, WhatIsNoFontFailsWithOneLogLine) {
    auto freetype = eng::FreeTypeFontRasterizer::create();
    // Capturing starts after the backend is made, so only the attempts to open count.
    testenv::LogCapture log;
    EXPECT_EQ(freetype->openFace(testenv::fixturesDir() + "/no-such-font.ttf", 20, 0), nullptr);
    // A file that exists and can be read but holds no font, unlike the missing one before it.
    EXPECT_EQ(freetype->openFace(std::string(JUMPGAME_SOURCE_DIR) + "/README.md", 20, 0), nullptr);
    EXPECT_EQ(freetype->openFace(testenv::rootDir(), 20, 0), nullptr) << "a folder";
    // Three failures, three lines: one for each attempt.
    EXPECT_EQ(log.count("Label: cannot open font"), 3u);
    EXPECT_NE(freetype->openFace(fontPath(), 20, 0), nullptr) << "the next good file still opens";
}

}  // namespace
