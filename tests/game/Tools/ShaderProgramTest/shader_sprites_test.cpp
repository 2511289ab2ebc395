// The shader sprites headless: the grey program shared and released, the blur modes and uniforms.
#include <gtest/gtest.h>

#include "Tools/ShaderProgramTest/SpriteBlur.h"
#include "Tools/ShaderProgramTest/SpriteGray.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "tests/support/RenderTestUtil.h"

namespace {

class ShaderSpritesTest : public rendertest::HeadlessRenderTest {
protected:
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        // The file goes into the fixture's dir, so the base set-up has to run first.
        red = rendertest::solidPng(dir, "red.png", 16, 16, 0xFF0000FFu);
    }
    std::string red;
};

TEST_F(ShaderSpritesTest, GreySpritesShareOneProgramAndReleaseRestoresTheStandardBatch) {
    std::vector<SpriteGray*> greys;
    for (int i = 0; i < 10; ++i) {
        SpriteGray* g = SpriteGray::create(red);
        ASSERT_NE(g, nullptr);
        scene->addChild(g);
        greys.push_back(g);
    }
    scene->addChild(eng::Sprite::create(red));
    // Eleven sprites with the same texture and program fit in one batch.
    EXPECT_EQ(drawCalls(), 1u);
    for (SpriteGray* g : greys) g->setGray();
    EXPECT_TRUE(greys[0]->isGray());
    // A batch breaks where the program changes, so a program for each grey sprite would cost a
    // draw call for each.
    EXPECT_EQ(greys[0]->getGLProgram(), greys[9]->getGLProgram());
    EXPECT_EQ(drawCalls(), 2u) << "the grey ones in one batch, the plain one in another";
    for (SpriteGray* g : greys) g->releaseGray();
    EXPECT_FALSE(greys[0]->isGray());
    // It must be the cached program itself and not an equal copy, or the released sprites could
    // not join the plain one's batch.
    EXPECT_EQ(greys[0]->getGLProgram(), eng::GLProgramCache::getInstance()->getGLProgram(
                                            eng::GLProgram::SHADER_POSITION_TEXTURE_COLOR));
    EXPECT_EQ(drawCalls(), 1u);
    EXPECT_EQ(SpriteGray::create(dir + "/none.png"), nullptr);
}

TEST_F(ShaderSpritesTest, BlurSpriteModesAndUniforms) {
    // Modes other than 0 and 1 are refused even though the file is good; the third call has a good
    // mode but no file.
    EXPECT_EQ(SpriteBlur::create(red, 2), nullptr);
    EXPECT_EQ(SpriteBlur::create(red, -1), nullptr);
    EXPECT_EQ(SpriteBlur::create(dir + "/none.png", 0), nullptr);

    SpriteBlur* fromFile = SpriteBlur::create(red, 0);
    ASSERT_NE(fromFile, nullptr);
    float v[4];
    eng::GLProgram* program = fromFile->getGLProgram();
    // create sets the resolution from the 16 by 16 picture, while the radius and sample number
    // stay 0 until their setters are called.
    ASSERT_TRUE(program->getUniformValue("resolution", v));
    EXPECT_EQ(v[0], 16.f);
    EXPECT_EQ(v[1], 16.f);
    ASSERT_TRUE(program->getUniformValue("blurRadius", v));
    EXPECT_EQ(v[0], 0.f);
    ASSERT_TRUE(program->getUniformValue("sampleNum", v));
    EXPECT_EQ(v[0], 0.f);
    fromFile->setBlurRadius(8.f);
    fromFile->setBlurSampleNum(5.f);
    program->getUniformValue("blurRadius", v);
    EXPECT_EQ(v[0], 8.f);
    program->getUniformValue("sampleNum", v);
    EXPECT_EQ(v[0], 5.f);

    // Each blur sprite has its own values.
    SpriteBlur* capture = SpriteBlur::create("", 1);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->getContentSize(), director->getWinSize());
    // In GL a uniform's value belongs to the program. With a shared one, the radius of 8 set on
    // fromFile would turn up here instead of 0.
    EXPECT_NE(capture->getGLProgram(), program);
    capture->getGLProgram()->getUniformValue("resolution", v);
    EXPECT_EQ(v[0], 1280.f);
    EXPECT_EQ(v[1], 720.f);
    capture->getGLProgram()->getUniformValue("blurRadius", v);
    EXPECT_EQ(v[0], 0.f);
}

}  // namespace
