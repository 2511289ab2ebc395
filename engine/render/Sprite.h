// A textured quad. The content size is the texture rectangle's size (an image's own size for
// sprites made from files); the anchor point is the middle. Consecutive sprites with the same
// texture, program and blend function are drawn in one batch.
#pragma once

#include <cstddef>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace eng {

class GLProgram;
class SpriteFrame;
struct SpriteOutline;
class Texture2D;

class Sprite : public Node {
public:
    static Sprite* create();
    // Null and one log line when the image is missing or broken.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    ~Sprite() override;

    // Shows the whole new texture (rectangle and content size follow it). Null draws nothing.
    virtual void setTexture(Texture2D* texture);
    // The texture of an image file; keeps the current texture when the file is missing.
    void setTexture(const std::string& filename);
    void setTexture(std::nullptr_t) { setTexture(static_cast<Texture2D*>(nullptr)); }
    Texture2D* getTexture() const { return texture_.get(); }

    // Texture pixels, origin at the top-left corner; also sets the content size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }

    void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& frameName);
    // A new frame of the current texture and rectangle.
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(const SpriteFrame* frame) const;

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    // Null (the default) is the standard textured-colour program.
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;

    // The four corners as they would be submitted (world space, bottom-left, bottom-right,
    // top-left, top-right), for hit tests and unit tests.
    void computeQuad(const AffineTransform& transform, QuadCommand& quad) const;

    // Use create(); public for createObject.
    Sprite();

protected:
    // The texture rectangle's visible part, looked up again when texture, rectangle or
    // pixels changed. Null when nothing is known about the pixels.
    const SpriteOutline* outline() const;
    // The quad of a part of the texture rectangle (texels, origin top-left), as drawn.
    void texelQuad(const AffineTransform& transform, const Rect& texels, QuadCommand& quad) const;
    // Design pixels on screen of a part of the texture rectangle (texels).
    float middlePixels(const AffineTransform& transform, const Rect& texels) const;
    // Draws the rectangle trimmed to its visible part, with its opaque middle if it has one
    // that is big enough on screen to be worth it.
    void drawOutlined(Renderer& renderer, const AffineTransform& transform, const SpriteOutline& o);
    RefPtr<Texture2D> texture_;
    Rect rect_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    RefPtr<GLProgram> program_;
    mutable const SpriteOutline* outline_ = nullptr;
    mutable const Texture2D* outlineTexture_ = nullptr;
    mutable unsigned outlineGeneration_ = 0;
};

}  // namespace eng
