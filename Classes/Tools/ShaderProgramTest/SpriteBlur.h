// A sprite drawn blurred: of an image file (mode 0) or of a screenshot of the running scene
// taken when it is created (mode 1). The screenshot keeps the render texture's row order, so
// users show it rotated by 180° and flipped horizontally.
#pragma once

#include <string>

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

private:
    void initGLProgram();
    int mode_ = 0;
    float blurRadius_ = 0.f;
    float blurSampleNum_ = 0.f;
};
