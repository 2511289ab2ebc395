/*
 * Sizes scenes and layers to the director's window and paints a solid rectangle. The static create
 * functions build an object and run its init step; a colour layer goes through the plain layer
 * setup first, then overrides colour, opacity and size. Drawing later reads the stored size with
 * the displayed colour and opacity and hands the renderer one quad.
 */
#include "engine/core/Scene.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace eng {

Scene* Scene::create() {
    return createObject<Scene>();
}

bool Scene::init() {
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer* Layer::create() {
    return createObject<Layer>();
}

bool Layer::init() {
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

LayerColor* LayerColor::create(const Color4B& color) {
    return createObjectWith<LayerColor>([&](LayerColor& object) { return object.initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return createObjectWith<LayerColor>(
        [&](LayerColor& object) { return object.initWithColor(color, width, height); });
}

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The qualified call is needed: a virtual init() would land in LayerColor::init(), which calls
    // initWithColor() again without end. It also sets the window size, so the size passed in must
    // be applied after it.
    if (!Layer::init()) return false;
    // The colour layer's alpha is its own; children (dialog contents) stay opaque.
    setCascadeOpacityEnabled(false);
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& transform) {
    QuadCommand quad;
    const float w = contentSize_.width, h = contentSize_.height;
    const Vec2 corners[4] = {{0.f, 0.f}, {w, 0.f}, {0.f, h}, {w, h}};
    const Color4B c{displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = transform.apply(corners[i]);
        quad.vertices[i].x = p.x;
        quad.vertices[i].y = p.y;
        quad.vertices[i].u = corners[i].x > 0.f ? 1.f : 0.f;
        // v runs against y: corners at y = 0 get v = 1, those at y = h get v = 0.
        quad.vertices[i].v = corners[i].y > 0.f ? 0.f : 1.f;
        quad.vertices[i].color = c;
    }
    quad.opaque = drawsOpaqueTexelsUnchanged(c.a, quad.blend, nullptr);
    renderer.drawQuad(quad);
}

}  // namespace eng
