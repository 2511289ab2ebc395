/*
 * Puts pictures on the graphics device and answers which parts of them are visible or opaque. Each
 * init call checks its input and then goes through upload(), which drops everything derived from
 * the earlier pixels; only afterwards is the new coverage filled in. Outlines and opaque rows are
 * worked out from that coverage at the first request for a rectangle and then kept.
 */
#include "engine/render/Texture2D.h"

#include "engine/base/Log.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Image.h"

namespace eng {

Texture2D* Texture2D::createWithImage(const Image& image) {
    return createObjectWith<Texture2D>([&](Texture2D& t) { return t.initWithImage(image); });
}

Texture2D* Texture2D::createEmpty(int width, int height) {
    return createObjectWith<Texture2D>([&](Texture2D& t) { return t.initEmpty(width, height); });
}

Texture2D::~Texture2D() {
    // The device may already be gone when the last reference is released.
    if (name_ && graphicsDevice()) graphicsDevice()->deleteTexture(name_);
}

bool Texture2D::initWithImage(const Image& image) {
    if (image.empty()) {
        log("Texture2D: empty image");
        return false;
    }
    if (!upload(image.getData(), image.getWidth(), image.getHeight())) return false;
    if (graphicsDevice()) {
        // Has to follow upload(), which empties the coverage. An asynchronous decode has already
        // worked it out on a worker; otherwise it is computed here.
        coverage_ = image.getCoverage().empty()
                        ? AlphaCoverage::fromRGBA(image.getData(), image.getWidth(), image.getHeight())
                        : image.getCoverage();
    }
    return true;
}

bool Texture2D::initWithData(const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) {
        log("Texture2D: no pixels for a %dx%d texture", width, height);
        return false;
    }
    if (!upload(rgba, width, height)) return false;
    if (graphicsDevice()) coverage_ = AlphaCoverage::fromRGBA(rgba, width, height);
    return true;
}

bool Texture2D::initEmpty(int width, int height) {
    if (width <= 0 || height <= 0) {
        log("Texture2D: invalid size %dx%d", width, height);
        return false;
    }
    return upload(nullptr, width, height);
}

bool Texture2D::upload(const uint8_t* rgba, int width, int height) {
    // Counted even when the device then refuses the texture, since the outlines are dropped either
    // way.
    ++generation_;
    coverage_ = {};
    outlines_.clear();
    opaqueRows_.clear();
    width_ = width;
    height_ = height;
    if (GraphicsDevice* device = graphicsDevice()) {
        // A new id replaces the old one, so a filter set earlier must be set again. After a
        // refusal the id is 0 but the requested size stays.
        if (name_) device->deleteTexture(name_);
        name_ = device->createTexture(width, height, rgba, true);
        if (!name_) {
            log("Texture2D: the GPU refused a %dx%d texture", width, height);
            return false;
        }
    }
    return true;
}

const SpriteOutline& Texture2D::outlineFor(const Rect& rect) const {
    auto key = std::make_tuple(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    auto it = outlines_.find(key);
    // Later insertions do not move map entries, so the returned reference holds until the next
    // upload.
    if (it == outlines_.end()) it = outlines_.emplace(key, coverage_.outline(rect)).first;
    return it->second;
}

// The reference is shorter-lived than one from outlineFor: a new rectangle arriving when 256 are
// kept clears them all, so use the result before asking again.
const OpaqueRows& Texture2D::opaqueRowsFor(const Rect& rect) const {
    auto key = std::make_tuple(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    auto it = opaqueRows_.find(key);
    if (it == opaqueRows_.end()) {
        // A rectangle that changes every frame (a bar filling up) must not grow this for ever.
        if (opaqueRows_.size() >= kMaxOpaqueRows) opaqueRows_.clear();
        it = opaqueRows_.emplace(key, coverage_.opaqueRows(rect)).first;
    }
    return it->second;
}

void Texture2D::setAntiAliasTexParameters() {
    if (name_ && graphicsDevice()) graphicsDevice()->setTextureFilter(name_, true);
}

void Texture2D::setAliasTexParameters() {
    if (name_ && graphicsDevice()) graphicsDevice()->setTextureFilter(name_, false);
}

}  // namespace eng
