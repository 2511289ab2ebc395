// A sprite drawn blurred: of an image file (mode 0) or of a screenshot of the running scene
// taken when it is created (mode 1). The screenshot keeps the render texture's row order, so
// users show it rotated by 180° and flipped horizontally.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

class SpriteBlur : public eng::Sprite {
public:
    // Use create(); public for createObject.
    SpriteBlur() = default;
    // Null for any other mode, a missing image or a failed screenshot.
    static SpriteBlur* create(const std::string& path, int mode);
    bool initWithMode(const std::string& path, int mode);
    bool initWithTexture(eng::Texture2D* texture, const eng::Rect& rect) override;
    using eng::Sprite::initWithTexture;

    void setBlurRadius(float radius);
    void setBlurSampleNum(float num);
    float getBlurRadius() const { return blurRadius_; }
    float getBlurSampleNum() const { return blurSampleNum_; }
    int getSourceMode() const { return mode_; }

    // Blurs the picture along x into a texture of its own now and from then on draws it blurred
    // along y from there: the same picture (to within a level of 255, the texture's rounding) for
    // 2(2n + 1) taps a pixel instead of (2n + 1)^2, which in software rendering is the difference
    // between a hitch and a frame. For a picture drawn once at the current radius and sample
    // number (the blur under a panel); later changes to them apply to the y pass only. False,
    // and nothing changed, without a blur, its program or a render texture.
    bool splitIntoPasses();
    bool isSplitIntoPasses() const { return firstPass_.get() != nullptr; }

    // Once split, a mode 1 sprite no longer reads its screenshot: it is handed over once, with
    // its framebuffer, so the capture of the screen with the blur on it can go into it instead
    // of into a third window-sized texture. Null before the split, for mode 0 and the second
    // time.
    eng::RefPtr<eng::RenderTexture> takeSpentScreenshot();

private:
    static eng::GLProgram* makeProgram();
    void useProgram(eng::GLProgram* program);
    eng::RefPtr<eng::RenderTexture> firstPass_;
    eng::RefPtr<eng::RenderTexture> screenshot_;  // mode 1, until it is taken
    int mode_ = 0;
    float blurRadius_ = 0.f;
    float blurSampleNum_ = 0.f;
};
