/*
 * Draws a share of one texture as a single quad, cropping the picture instead of squeezing it. The
 * percent and direction give a filled rectangle in local space, and draw() uses the same rectangle
 * for the corners and the texture coordinates. The content size stays that of the whole image.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng::ui {

LoadingBar::LoadingBar() = default;
LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create(const std::string& image, float percent) {
    return createObjectWith<LoadingBar>(
        [&](LoadingBar& object) { return object.initWithImage(image, percent); });
}

bool LoadingBar::initWithImage(const std::string& image, float percent) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    if (!loadTexture(image)) return false;
    setPercent(percent);
    return true;
}

bool LoadingBar::loadTexture(const std::string& image) {
    // An empty name never reaches the texture cache and is reported like a failed load. Members
    // change only after success.
    Texture2D* texture = image.empty() ? nullptr : TextureCache::getInstance()->addImage(image);
    if (!texture) {
        log("LoadingBar: cannot load the bar image \"%s\"", image.c_str());
        return false;
    }
    texture_ = texture;
    setContentSize(texture->getContentSize());
    return true;
}

void LoadingBar::setPercent(float percent) {
    // NaN reads as empty rather than poisoning the quad.
    percent_ = percent == percent ? std::clamp(percent, 0.f, 100.f) : 0.f;
}

Rect LoadingBar::getFilledRect() const {
    // At 25 percent a bar 200 wide is filled for 50: LEFT covers x 0 to 50, RIGHT covers 150 to
    // 200.
    const float w = contentSize_.width * percent_ / 100.f;
    const float x = direction_ == Direction::LEFT ? 0.f : contentSize_.width - w;
    return {x, 0.f, w, contentSize_.height};
}

void LoadingBar::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!texture_ || percent_ <= 0.f) return;
    const Rect r = getFilledRect();
    // The filled part as fractions of the width: 150 to 200 of 200 gives u from 0.75 to 1.
    const float u0 = r.getMinX() / contentSize_.width, u1 = r.getMaxX() / contentSize_.width;
    QuadCommand quad;
    quad.texture = texture_.get();
    const Color4B color{displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
    const Vec2 corners[4] = {
        {r.getMinX(), 0.f}, {r.getMaxX(), 0.f}, {r.getMinX(), r.getMaxY()}, {r.getMaxX(), r.getMaxY()}};
    const float us[4] = {u0, u1, u0, u1};
    // The corners run bottom left, bottom right, top left, top right, and us and vs follow that
    // order. Local y grows upwards while v grows downwards, so the bottom corners take v = 1.
    const float vs[4] = {1.f, 1.f, 0.f, 0.f};
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = transform.apply(corners[i]);
        quad.vertices[i] = {p.x, p.y, us[i], vs[i], color};
    }
    renderer.drawQuad(quad);
}

}  // namespace eng::ui
