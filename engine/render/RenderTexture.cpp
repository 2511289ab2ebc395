/*
 * Wraps a framebuffer and its texture so that ordinary node drawing can be redirected into a
 * picture. begin pushes the target on the director's renderer and keeps that renderer in
 * activeRenderer_, which doubles as the sign that drawing is open; end pops the target and clears
 * the pointer. visitNode and captureRunningScene submit nodes while it is set, and newImage and
 * saveToFile read the result back from the framebuffer. Once releaseFramebuffer has set released_,
 * begin does nothing, but the sprite still has its texture to show.
 */
#include "engine/render/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

RenderTexture::RenderTexture() = default;

RenderTexture* RenderTexture::create(int width, int height) {
    return createObjectWith<RenderTexture>(
        [&](RenderTexture& object) { return object.initWithWidthAndHeight(width, height); });
}

RenderTexture* RenderTexture::createWithDepth(int width, int height) {
    return createObjectWith<RenderTexture>(
        [&](RenderTexture& object) { return object.initWithWidthAndHeight(width, height, true); });
}

RenderTexture::~RenderTexture() {
    // A texture destroyed between begin and end must leave the renderer's target stack first, or
    // later draws would go to a deleted framebuffer.
    if (activeRenderer_) activeRenderer_->popRenderTarget();
    if (target_.framebuffer && graphicsDevice()) graphicsDevice()->deleteFramebuffer(target_.framebuffer);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, bool depth) {
    if (width <= 0 || height <= 0) {
        log("RenderTexture: invalid size %dx%d", width, height);
        return false;
    }
    if (!Node::init()) return false;
    texture_ = Texture2D::createEmpty(width, height);
    if (!texture_) return false;
    // Framebuffer 0 stays when there is no graphics device: the node still reports its size, but
    // newImage has nothing to read.
    target_ = RenderTarget{0, width, height};
    if (GraphicsDevice* device = graphicsDevice()) {
        target_.framebuffer = device->createFramebuffer(texture_->getName(), width, height, depth);
        if (!target_.framebuffer) {
            log("RenderTexture: cannot make a %dx%d framebuffer", width, height);
            return false;
        }
    }
    sprite_ = Sprite::createWithTexture(texture_.get());
    sprite_->setFlippedY(true);
    sprite_->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(texture_->getContentSize());
    return true;
}

void RenderTexture::begin() {
    // A second begin is ignored rather than nested, so one push is always matched by one pop in
    // end.
    if (activeRenderer_ || released_) return;
    activeRenderer_ = Director::getInstance()->getRenderer();
    if (activeRenderer_) activeRenderer_->pushRenderTarget(target_, nullptr);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    if (activeRenderer_ || released_) return;
    activeRenderer_ = Director::getInstance()->getRenderer();
    Color4F clear{r, g, b, a};
    if (activeRenderer_) activeRenderer_->pushRenderTarget(target_, &clear);
}

void RenderTexture::end() {
    if (!activeRenderer_) return;
    activeRenderer_->popRenderTarget();
    activeRenderer_ = nullptr;
}

void RenderTexture::releaseFramebuffer() {
    if (released_) return;
    // Popped while the framebuffer still exists; without an open begin this does nothing.
    end();
    released_ = true;
    if (target_.framebuffer && graphicsDevice()) graphicsDevice()->deleteFramebuffer(target_.framebuffer);
    // Zero keeps the destructor from deleting the framebuffer again and makes newImage return
    // null.
    target_.framebuffer = 0;
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // The push carries the clear colour, so an empty pair is enough. Call this with no begin open,
    // since beginWithClear returns early in that case.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::visitNode(Node* node) {
    if (!node || !activeRenderer_) return;
    // visit takes the parent's transform and the node adds its own, so passing the node's world
    // transform would apply its own part twice.
    AffineTransform parent =
        node->getParent() ? node->getParent()->getNodeToWorldTransform() : AffineTransform::IDENTITY;
    node->visit(*activeRenderer_, parent);
}

void RenderTexture::captureRunningScene() {
    beginWithClear(0.f, 0.f, 0.f, 0.f);
    // Still null after releaseFramebuffer or when the director has no renderer; the scene is then
    // not visited.
    if (activeRenderer_) {
        if (Scene* scene = Director::getInstance()->getRunningScene())
            scene->visit(*activeRenderer_, AffineTransform::IDENTITY);
    }
    end();
}

std::unique_ptr<Image> RenderTexture::newImage() const {
    GraphicsDevice* device = graphicsDevice();
    if (!device || !target_.framebuffer) {
        log("RenderTexture: no pixels to read without a graphics device");
        return nullptr;
    }
    std::vector<uint8_t> rgba;
    if (!device->readPixels(target_.framebuffer, 0, 0, target_.width, target_.height, rgba)) {
        log("RenderTexture: reading the pixels back failed");
        return nullptr;
    }
    return std::make_unique<Image>(target_.width, target_.height, std::move(rgba));
}

bool RenderTexture::saveToFile(const std::string& fileName) const {
    std::unique_ptr<Image> image = newImage();
    if (!image) return false;
    // "shot.png" is put after the writable path, while "/tmp/shot.png" is used as it is.
    std::string path = !fileName.empty() && fileName[0] == '/'
                           ? fileName
                           : FileUtils::getInstance()->getWritablePath() + fileName;
    return image->saveToFile(path);
}

void RenderTexture::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!visible_ || activeRenderer_) return;  // never draw a target into itself
    Node::visit(renderer, parentTransform);
    // The sprite is never added as a child, so it is visited by hand, with this node's transform
    // as its parent transform.
    sprite_->visit(renderer, parentTransform * getNodeToParentTransform());
}

}  // namespace eng
