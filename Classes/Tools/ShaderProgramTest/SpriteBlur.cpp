#include "Tools/ShaderProgramTest/SpriteBlur.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLProgram.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

SpriteBlur* SpriteBlur::create(const std::string& path, int mode) {
    return eng::createObjectWith<SpriteBlur>(
        [&](SpriteBlur& object) { return object.initWithMode(path, mode); });
}

bool SpriteBlur::initWithMode(const std::string& path, int mode) {
    mode_ = mode;
    if (mode == 0) return initWithFile(path);
    if (mode != 1) {
        eng::log("SpriteBlur: unknown source mode %d", mode);
        return false;
    }
    // The program first: its compile takes memory for a moment, which then goes back before the
    // window-sized screenshot and the passes are made.
    eng::RefPtr<eng::GLProgram> program = makeProgram();
    eng::Size win = eng::Director::getInstance()->getWinSize();
    eng::RenderTexture* capture = eng::RenderTexture::create(int(win.width), int(win.height));
    eng::Texture2D* texture = nullptr;
    if (capture) {
        capture->captureRunningScene();
        texture = capture->getTexture();
        screenshot_ = capture;
    }
    if (!texture) {
        eng::log("get texture failed!");
        return false;
    }
    if (!eng::Sprite::initWithTexture(texture, eng::Rect(eng::Vec2::ZERO, texture->getContentSize())))
        return false;
    useProgram(program.get());
    return true;
}

bool SpriteBlur::initWithTexture(eng::Texture2D* texture, const eng::Rect& rect) {
    if (!eng::Sprite::initWithTexture(texture, rect)) return false;
    useProgram(makeProgram());
    return true;
}

eng::GLProgram* SpriteBlur::makeProgram() {
    std::string fragment = eng::FileUtils::getInstance()->getStringFromFile("shader/spriteBlur.fsh");
    eng::GLProgram* program = fragment.empty() ? nullptr
                                               : eng::GLProgram::createWithSources(
                                                     eng::GLProgram::standardVertexSource(), fragment);
    if (!program) eng::log("SpriteBlur: no blur program; the sprite is drawn sharp");
    return program;
}

void SpriteBlur::useProgram(eng::GLProgram* program) {
    if (!program) return;
    // A program object of its own: its uniform values are this sprite's.
    eng::Texture2D* texture = getTexture();
    program->setUniformVec2("resolution",
                            eng::Vec2(float(texture->getPixelsWide()), float(texture->getPixelsHigh())));
    program->setUniformFloat("blurRadius", 0.f);
    program->setUniformFloat("sampleNum", 0.f);
    program->setUniformVec2("direction", eng::Vec2::ZERO);
    setGLProgram(program);
    blurRadius_ = 0.f;
    blurSampleNum_ = 0.f;
}

void SpriteBlur::setBlurRadius(float radius) {
    blurRadius_ = radius;
    if (program_) program_->setUniformFloat("blurRadius", radius);
}

void SpriteBlur::setBlurSampleNum(float num) {
    blurSampleNum_ = num;
    if (program_) program_->setUniformFloat("sampleNum", num);
}

bool SpriteBlur::splitIntoPasses() {
    eng::Texture2D* texture = getTexture();
    if (firstPass_ || !program_ || !texture || blurRadius_ <= 0.f || blurSampleNum_ < 1.f) return false;
    if (!(getTextureRect() == eng::Rect(eng::Vec2::ZERO, texture->getContentSize()))) return false;
    eng::RenderTexture* target =
        eng::RenderTexture::create(texture->getPixelsWide(), texture->getPixelsHigh());
    eng::Sprite* along = eng::Sprite::createWithTexture(texture, getTextureRect());
    if (!target || !along) return false;
    // This sprite's own program draws the x pass (the same radius, sample number and size), so
    // the blur is compiled once: the pass is drawn when the target ends, before the direction
    // turns to y.
    along->setGLProgram(program_.get());
    program_->setUniformVec2("direction", eng::Vec2(1.f, 0.f));
    // Row for row as the source (the target's rows are upside down to a plain sprite), and
    // written as computed, alpha included, so that the y pass reads what the 2D blur would.
    along->setFlippedY(true);
    along->setAnchorPoint(eng::Vec2::ANCHOR_BOTTOM_LEFT);
    along->setPosition(eng::Vec2::ZERO);
    along->setBlendFunc(eng::BlendFunc::DISABLE);
    target->beginWithClear(0.f, 0.f, 0.f, 0.f);
    target->visitNode(along);
    target->end();
    target->releaseFramebuffer();
    firstPass_ = target;
    setTexture(target->getTexture());
    program_->setUniformVec2("direction", eng::Vec2(0.f, 1.f));
    return true;
}

eng::RefPtr<eng::RenderTexture> SpriteBlur::takeSpentScreenshot() {
    if (!firstPass_ || !screenshot_ || !screenshot_->hasFramebuffer()) return nullptr;
    eng::RefPtr<eng::RenderTexture> spent = screenshot_;
    screenshot_.reset();
    return spent;
}
