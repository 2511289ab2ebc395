// Offscreen drawing into a texture of width × height pixels: design coordinates (0, 0) to
// (width, height) map onto it, so a render texture of the window's size captures the screen.
//
// The texture keeps the graphics library's row order: a plain sprite of getTexture() (or of a
// frame made from it) shows the picture upside down; rotate it by 180° and flip it
// horizontally, or use getSprite(), which is flipped to show it upright.
//
// A render texture draws in order, without a depth buffer: what it captures is drawn once, and
// the depth test's saving of fill would cost a buffer as big as the picture. It gets a stencil
// buffer (as big again) only when something drawn into it first clips. createWithDepth gives
// one the window's way of drawing, opaque draws first (for targets drawn every frame).
//
// Headless the texture has the right size and no pixels; saveToFile and newImage fail.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/render/Renderer.h"

namespace eng {

class Image;
class Sprite;
class Texture2D;

class RenderTexture : public Node {
public:
    // Null and one log line for a non-positive size or when the framebuffer cannot be made.
    static RenderTexture* create(int width, int height);
    static RenderTexture* createWithDepth(int width, int height);
    bool initWithWidthAndHeight(int width, int height, bool depth = false);
    ~RenderTexture() override;

    // Between begin and end the director's renderer draws into the texture (contents kept).
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    void clear(float r, float g, float b, float a);

    // Draws a node (with its own transform from the world origin) into the texture; call
    // between begin and end.
    void visitNode(Node* node);
    // begin with a transparent clear, the running scene, end.
    void captureRunningScene();

    Texture2D* getTexture() const { return texture_.get(); }
    // Drawn by this node; shows the contents upright.
    Sprite* getSprite() const { return sprite_.get(); }

    // After the last drawing: the framebuffer and its depth or stencil buffer, if any, go (as
    // much memory again as the picture), the texture and what was drawn into it stay. Later
    // begin/end/clear draw nothing, and newImage has nothing to read.
    void releaseFramebuffer();
    bool hasFramebuffer() const { return !released_; }

    // Reads the pixels back (rows from the top of the picture); null headless.
    std::unique_ptr<Image> newImage() const;
    // PNG; a relative name goes into the writable directory. False and one log line on failure.
    bool saveToFile(const std::string& fileName) const;

    int getPixelsWide() const { return target_.width; }
    int getPixelsHigh() const { return target_.height; }

    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;

    RenderTexture();

private:
    RefPtr<Texture2D> texture_;
    RefPtr<Sprite> sprite_;
    RenderTarget target_;
    Renderer* activeRenderer_ = nullptr;
    bool released_ = false;
};

}  // namespace eng
