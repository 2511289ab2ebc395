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

    // Mode 1: blurs the screenshot itself, along x and then along y, a strip at a time through a
    // small texture, and from then on draws it as it is with the standard program. The picture
    // is splitIntoPasses' (to within a level of 255), for one window-sized texture instead of
    // two, and it costs nothing a frame: the sprite itself is the blurred backdrop under a panel.
    // False, and nothing changed, where splitIntoPasses would be false, for mode 0, and once
    // split; false after a failed strip, which leaves the picture drawn as before.
    bool blurInPlace();
    bool isBlurredInPlace() const { return blurredInPlace_; }

private:
    static eng::GLProgram* makeProgram();
    void useProgram(eng::GLProgram* program);
    bool blurStripsInPlace(bool alongX);
    // Rows (or columns) a strip: a texture of 1280 × 90 pixels for the window's x pass.
    static constexpr int kStripPixels = 90;
    eng::RefPtr<eng::RenderTexture> firstPass_;
    eng::RefPtr<eng::RenderTexture> screenshot_;  // mode 1, until blurred in place
    bool blurredInPlace_ = false;
    int mode_ = 0;
    float blurRadius_ = 0.f;
    float blurSampleNum_ = 0.f;
};
