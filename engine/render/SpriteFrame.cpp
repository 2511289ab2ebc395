/*
 * Makes rectangles over textures and keeps the named ones in one shared map. The create calls that
 * take a file name get their texture from TextureCache, and every create path ends in
 * createWithTexture with a rectangle. A frame holds a counted reference to its texture, so frames
 * left in the map keep their textures in use: to free both, drop the unused frames before calling
 * TextureCache::removeUnusedTextures.
 */
#include "engine/render/SpriteFrame.h"

#include "engine/base/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

SpriteFrame* SpriteFrame::create(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    return texture ? createWithTexture(texture) : nullptr;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    return texture ? createWithTexture(texture, rect) : nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    return createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createObject<SpriteFrame>(texture, rect);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    // The rectangle is stored as given; keeping it within the texture is up to the caller.
    if (!texture) return false;
    texture_ = texture;
    rect_ = rect;
    return true;
}

bool SpriteFrame::init(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect);
}

SpriteFrame* SpriteFrame::clone() const {
    return createWithTexture(texture_.get(), rect_);
}

// --- cache ---

namespace {
SpriteFrameCache* g_frames = nullptr;
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!g_frames) g_frames = new SpriteFrameCache();
    return g_frames;
}

void SpriteFrameCache::destroyInstance() {
    delete g_frames;
    // Back to null, so that a later getInstance() builds a fresh cache.
    g_frames = nullptr;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    // A null frame is ignored; a name already in the map now stands for the new frame.
    if (frame) frames_[name] = frame;
}

int SpriteFrameCache::addSpriteFramesFromGrid(const std::string& imageFile, int cellWidth, int cellHeight,
                                              const std::string& name) {
    if (cellWidth <= 0 || cellHeight <= 0) {
        log("SpriteFrameCache: invalid cell size %dx%d for %s", cellWidth, cellHeight, imageFile.c_str());
        return 0;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(imageFile);
    if (!texture) return 0;
    // Whole cells only: an image 100 pixels wide cut at 32 gives 3 columns, and the last 4 pixels
    // are left out. An image smaller than one cell gives 0 frames without a log line.
    int columns = texture->getPixelsWide() / cellWidth;
    int rows = texture->getPixelsHigh() / cellHeight;
    int n = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            Rect rect(float(c * cellWidth), float(r * cellHeight), float(cellWidth), float(cellHeight));
            // The number runs on across rows: with 3 columns, the first cell of the second row
            // gets 3.
            addSpriteFrame(SpriteFrame::createWithTexture(texture, rect), name + std::to_string(n++));
        }
    return n;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    if (it == frames_.end()) {
        log("SpriteFrameCache: no frame named %s", name.c_str());
        return nullptr;
    }
    return it->second.get();
}

bool SpriteFrameCache::hasSpriteFrame(const std::string& name) const {
    return frames_.count(name) > 0;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    frames_.erase(name);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A count of 1 is the map's own reference, so nobody else holds the frame.
        if (it->second->getReferenceCount() == 1)
            it = frames_.erase(it);
        else
            ++it;
    }
}

}  // namespace eng
