/*
 * Draws a rectangle of a texture as a quad, trimmed to its visible part when the renderer allows
 * it. The init and set methods all end in a texture plus a rectangle in texels, and setTextureRect
 * makes the content size follow the rectangle. draw then either submits the full quad from
 * computeQuad or takes the outline of the rectangle and lets drawOutlined choose between one quad
 * and a quad with an opaque middle. The outline is cached in mutable fields and checked against
 * the texture, its generation and the rectangle.
 */
#include "engine/render/Sprite.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {
template <class Init>
Sprite* makeSprite(Init&& init) {
    return createObjectWith<Sprite>([&](Sprite& s) { return init(&s); });
}
}  // namespace

Sprite::Sprite() = default;
Sprite::~Sprite() = default;

Sprite* Sprite::create() {
    return makeSprite([](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& filename) {
    return makeSprite([&](Sprite* s) { return s->initWithFile(filename); });
}
Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return makeSprite([&](Sprite* s) { return s->initWithFile(filename, rect); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return makeSprite([&](Sprite* s) { return s->initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    return makeSprite([&](Sprite* s) { return s->initWithTexture(texture, rect); });
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return makeSprite([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    // An unknown frame name gives null here, before any sprite is allocated.
    return frame ? createWithSpriteFrame(frame) : nullptr;
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    return texture && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    return texture && initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    // init runs before the rectangle is set, so the anchor is already in the middle when the
    // content size arrives.
    if (!texture || !init()) return false;
    texture_ = texture;
    setTextureRect(rect);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    return initWithTexture(frame->getTexture(), frame->getRect());
}

void Sprite::setTexture(Texture2D* texture) {
    texture_ = texture;
    // A null texture also empties the rectangle, which brings the content size to zero.
    setTextureRect(texture ? Rect(Vec2::ZERO, texture->getContentSize()) : Rect::ZERO);
}

void Sprite::setTexture(const std::string& filename) {
    if (Texture2D* texture = TextureCache::getInstance()->addImage(filename)) setTexture(texture);
}

void Sprite::setTextureRect(const Rect& rect) {
    // The outline belongs to the old rectangle. The comparison has to come before rect_ is
    // overwritten; a change of texture is noticed later, in outline().
    if (!(rect == rect_)) outline_ = nullptr;
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    texture_ = frame->getTexture();
    setTextureRect(frame->getRect());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName));
}

SpriteFrame* Sprite::getSpriteFrame() const {
    return texture_ ? SpriteFrame::createWithTexture(texture_.get(), rect_) : nullptr;
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
    // Compares contents, not identity: getSpriteFrame makes a new frame, and that one counts as
    // displayed too.
    return frame && frame->getTexture() == texture_.get() && frame->getRect() == rect_;
}

void Sprite::setGLProgram(GLProgram* program) {
    // The standard program is kept as null so such sprites batch with untouched ones.
    GLProgram* standard =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_COLOR);
    program_ = program == standard ? nullptr : program;
}

GLProgram* Sprite::getGLProgram() const {
    // Turns the null that setGLProgram stores for the standard program back into the program
    // itself, so callers do not see the difference.
    if (program_) return program_.get();
    return GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_COLOR);
}

void Sprite::computeQuad(const AffineTransform& transform, QuadCommand& quad) const {
    float w = contentSize_.width, h = contentSize_.height;
    // Without a texture the divisor is 1, so the corners can still be computed for hit tests.
    float tw = texture_ ? float(texture_->getPixelsWide()) : 1.f;
    float th = texture_ ? float(texture_->getPixelsHigh()) : 1.f;
    // Texels become fractions of the texture: the rectangle at (32, 0) of size 32 × 16 in a 64 ×
    // 64 texture gives u from 0.5 to 1 and v from 0 at the top to 0.25 at the bottom.
    float u0 = rect_.origin.x / tw, u1 = (rect_.origin.x + rect_.size.width) / tw;
    float vTop = rect_.origin.y / th, vBottom = (rect_.origin.y + rect_.size.height) / th;
    // Flipping swaps texture coordinates and leaves the corners where they are, which works
    // because this quad covers the whole content size.
    if (flippedX_) std::swap(u0, u1);
    if (flippedY_) std::swap(vTop, vBottom);
    Color4B color{displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
    const Vec2 corners[4] = {{0.f, 0.f}, {w, 0.f}, {0.f, h}, {w, h}};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {vBottom, vBottom, vTop, vTop};
    for (int i = 0; i < 4; ++i) {
        Vec2 p = transform.apply(corners[i]);
        quad.vertices[i] = Vertex{p.x, p.y, us[i], vs[i], color};
    }
    quad.texture = texture_.get();
    quad.program = program_.get();
    quad.blend = blend_;
}

const SpriteOutline* Sprite::outline() const {
    if (!texture_ || texture_->getCoverage().empty()) return nullptr;
    // The generation catches new pixels in the same texture object, which the pointer comparison
    // alone would miss.
    if (!outline_ || outlineTexture_ != texture_.get() || outlineGeneration_ != texture_->getGeneration()) {
        outline_ = &texture_->outlineFor(rect_);
        outlineTexture_ = texture_.get();
        outlineGeneration_ = texture_->getGeneration();
    }
    return outline_;
}

// Maps part of the rectangle to the place it has in the full quad, so that trimming does not shift
// the picture. It needs a texture and a rectangle with non-zero sides, because it divides by them;
// draw checks both before coming here.
void Sprite::texelQuad(const AffineTransform& transform, const Rect& texels, QuadCommand& quad) const {
    const float tw = float(texture_->getPixelsWide()), th = float(texture_->getPixelsHigh());
    const float sx = contentSize_.width / rect_.size.width, sy = contentSize_.height / rect_.size.height;
    const Color4B color{displayedColor_.r, displayedColor_.g, displayedColor_.b, displayedOpacity_};
    // QuadCommand order: bottom-left, bottom-right, top-left, top-right; texel y runs down.
    const Vec2 corners[4] = {{texels.getMinX(), texels.getMaxY()},
                             {texels.getMaxX(), texels.getMaxY()},
                             {texels.getMinX(), texels.getMinY()},
                             {texels.getMaxX(), texels.getMinY()}};
    for (int i = 0; i < 4; ++i) {
        float lx = (corners[i].x - rect_.origin.x) * sx;
        // Texel y runs down and node y runs up: in a rectangle 50 high starting at y = 0,
        // unscaled, texel row 50 lands at 0 and row 0 at 50.
        float ly = (rect_.origin.y + rect_.size.height - corners[i].y) * sy;
        // Here the position is mirrored, not the texture coordinates, since a trimmed part need
        // not be centred. With a width of 100, texels 10 to 30 move to 90 and 70, which is where
        // the flipped picture shows them.
        if (flippedX_) lx = contentSize_.width - lx;
        if (flippedY_) ly = contentSize_.height - ly;
        Vec2 p = transform.apply(Vec2(lx, ly));
        quad.vertices[i] = Vertex{p.x, p.y, corners[i].x / tw, corners[i].y / th, color};
    }
    quad.texture = texture_.get();
    quad.program = program_.get();
    quad.blend = blend_;
}

namespace {

// A middle smaller than this on screen (design pixels) costs more in vertices and depth work
// than it saves in blending: 10 000 sprites of 32 × 32 drew a fifth slower with theirs.
constexpr float kMinMiddlePixels = 64.f * 64.f;

}  // namespace

float Sprite::middlePixels(const AffineTransform& transform, const Rect& texels) const {
    const float sx = contentSize_.width / rect_.size.width, sy = contentSize_.height / rect_.size.height;
    // The determinant is the factor by which the transform scales area; its absolute value is
    // taken because a mirroring transform makes it negative.
    const float det = std::fabs(transform.a * transform.d - transform.b * transform.c);
    // A 32 × 32 part at content scale 1, under a node scale of 2 both ways, covers 32 * 32 * 4 =
    // 4096 pixels and just reaches kMinMiddlePixels.
    return texels.size.width * sx * texels.size.height * sy * det;
}

void Sprite::drawOutlined(Renderer& renderer, const AffineTransform& transform, const SpriteOutline& o) {
    // Opaque texels do not suffice: a sprite faded to opacity 128 still has to blend, so even a
    // wholly opaque outline is then submitted with opaque false.
    const bool opaque = drawsOpaqueTexelsUnchanged(displayedOpacity_, blend_, program_.get());
    QuadCommand whole;
    texelQuad(transform, o.bounds, whole);
    if (o.wholeOpaque) {
        whole.opaque = opaque;
        renderer.drawQuad(whole);
    } else if (opaque && o.opaque.size.width > 0.f && middlePixels(transform, o.opaque) >= kMinMiddlePixels) {
        QuadCommand middle;
        texelQuad(transform, o.opaque, middle);
        middle.opaque = true;
        // The whole quad goes along with the middle because its edges still need blending.
        renderer.drawQuadWithOpaqueMiddle(whole, middle);
    } else {
        renderer.drawQuad(whole);
    }
}

void Sprite::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!texture_ || contentSize_.width <= 0.f || contentSize_.height <= 0.f) return;
    // An empty rectangle is kept away from texelQuad, which divides by its sides, and goes to
    // computeQuad instead.
    if (renderer.isTrimming() && rect_.size.width > 0.f && rect_.size.height > 0.f) {
        if (const SpriteOutline* o = outline()) {
            if (o->visible) drawOutlined(renderer, transform, *o);
            // With a known outline the work is done here, even when nothing is visible and nothing
            // was submitted. A null outline means the pixels are unknown, so the full quad below
            // is drawn.
            return;
        }
    }
    QuadCommand quad;
    computeQuad(transform, quad);
    renderer.drawQuad(quad);
}

}  // namespace eng
