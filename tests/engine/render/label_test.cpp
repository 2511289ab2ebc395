/*
 * Measures and wraps text with a real font but without GL, so sizes, line counts and the presence
 * of a texture are checked instead of pixels. Glyph widths depend on the font, so most limits are
 * loose ranges worked out from the font size. A missing font gives no label at all, while text too
 * big for a texture gives a label that has a size and draws nothing.
 */
#include "engine/render/Label.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Texture2D.h"
#include "tests/support/RenderTestUtil.h"

namespace {

// A CJK font of the distribution; the game's own font is made from one at build time.
const char* kFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

class LabelTest : public rendertest::HeadlessRenderTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so neither the base set-up nor the test body runs.
        // GoogleTest still calls TearDown after it.
        if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no CJK font installed";
        HeadlessRenderTest::SetUp();
    }
};

TEST_F(LabelTest, ContentSizeComesFromTheRenderedText) {
    eng::Label* label = eng::Label::createWithTTF("点击屏幕继续", kFont, 30);
    ASSERT_NE(label, nullptr);
    eng::Size one = label->getContentSize();
    // Six characters at size 30 are taken to be 20 to 40 wide each, so the line lies between 120
    // and 240.
    EXPECT_GT(one.width, 6 * 20.f);
    EXPECT_LT(one.width, 6 * 40.f);
    EXPECT_GE(one.height, 30.f);
    EXPECT_EQ(label->getLineCount(), 1);
    EXPECT_EQ(label->getTexture()->getPixelsWide(), int(one.width));

    label->setString("点击屏幕继续点击屏幕继续");
    // Twice the characters should be about twice as wide; 1.8 leaves room for the margins.
    EXPECT_GT(label->getContentSize().width, one.width * 1.8f);
    label->setString("");
    EXPECT_EQ(label->getContentSize(), eng::Size::ZERO);
}

TEST_F(LabelTest, WrapsChineseAndWordsAtTheGivenWidth) {
    // There are no spaces to break at, so lines must also end between characters. The 34
    // characters of about 30 each make some 1020, more than four lines of 220. A height of 0 lets
    // the label grow with its lines.
    const std::string text = "这是一个很长的角色介绍，它必须在二百二十像素宽的地方换行才能放得下。";
    eng::Label* label = eng::Label::createWithTTF(text, kFont, 30, eng::Size(220, 0),
                                                  eng::TextHAlignment::LEFT, eng::TextVAlignment::TOP);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize().width, 220.f);
    EXPECT_GE(label->getLineCount(), 4);
    EXPECT_GE(label->getContentSize().height, float(label->getLineCount()) * 30.f);

    eng::Label* words = eng::Label::createWithTTF("alpha beta gamma delta", kFont, 20, eng::Size(90, 0));
    EXPECT_GE(words->getLineCount(), 2);
    eng::Label* fixed = eng::Label::createWithTTF("x", kFont, 20, eng::Size(100, 50),
                                                  eng::TextHAlignment::CENTER, eng::TextVAlignment::CENTER);
    // With both sides given, the label takes the size of the box, not that of its single letter.
    EXPECT_EQ(fixed->getContentSize(), eng::Size(100, 50));
}

TEST_F(LabelTest, TextTooBigForATextureStaysEmptyInsteadOfExhaustingMemory) {
    // Composing these used to ask for tens of gigabytes and abort.
    struct Case {
        const char* what;
        float fontSize;
        eng::Size dimensions;
    } cases[] = {
        {"a huge font", 30000.f, eng::Size::ZERO},
        {"huge dimensions", 20.f, eng::Size(100000, 100000)},
        {"an endless font size", 1e30f, eng::Size::ZERO},
    };
    for (const Case& c : cases) {
        testenv::LogCapture logs;
        eng::Label* label = eng::Label::createWithTTF("ab", kFont, c.fontSize, c.dimensions);
        ASSERT_NE(label, nullptr) << c.what;
        EXPECT_EQ(label->getTexture(), nullptr) << c.what;
        // The label still reports the size it would need, although nothing was composed for it.
        EXPECT_GT(label->getContentSize().width, 8192.f) << c.what;
        EXPECT_EQ(logs.count("too big"), 1u) << c.what;
        // The labels join the scene so that the count after the loop shows that one without a
        // texture costs no draw call.
        scene->addChild(label);
    }
    EXPECT_EQ(drawCalls(), 0u);

    testenv::LogCapture logs;
    eng::Label* label = eng::Label::createWithTTF("ab", kFont, 20, eng::Size(100000, 100000));
    // The refusal is not final: new dimensions lay the same label out again and give it a texture.
    label->setDimensions(200, 0);
    EXPECT_NE(label->getTexture(), nullptr) << "a sensible size draws again";
    EXPECT_EQ(label->getContentSize().width, 200.f);
}

TEST_F(LabelTest, MissingFontGivesNull) {
    testenv::LogCapture logs;
    EXPECT_EQ(eng::Label::createWithTTF("x", "font/none.ttf", 20), nullptr);
    EXPECT_EQ(logs.lines().size(), 1u);
}

}  // namespace
