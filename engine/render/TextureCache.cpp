#include "engine/render/TextureCache.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {
TextureCache* g_cache = nullptr;
}

TextureCache* TextureCache::getInstance() {
    if (!g_cache) g_cache = new TextureCache();
    return g_cache;
}

void TextureCache::destroyInstance() {
    delete g_cache;
    g_cache = nullptr;
}

// The decodes this cache asked for: how many are not handed over yet, and whether the cache
// still wants them (a destroyed cache's jobs skip the decode and hand nothing over).
struct TextureCache::Decodes {
    std::atomic<bool> alive{true};
    std::mutex mutex;
    std::condition_variable idle;
    size_t pending = 0;

    void finished() {
        std::lock_guard<std::mutex> lock(mutex);
        if (--pending == 0) idle.notify_all();
    }
    void waitUntilNonePending() {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return pending == 0; });
    }
};

TextureCache::TextureCache() : decodes_(std::make_shared<Decodes>()) {}

TextureCache::~TextureCache() {
    decodes_->alive = false;  // queued decodes and hand-overs of this cache now do nothing
    decodes_->waitUntilNonePending();
}

std::string TextureCache::keyFor(const std::string& filename) const {
    return FileUtils::getInstance()->fullPathForFilename(filename);
}

Texture2D* TextureCache::addImage(const std::string& filename) {
    ENG_ASSERT_MAIN_THREAD("TextureCache::addImage");
    auto direct = textures_.find(filename);
    if (direct != textures_.end()) return direct->second.get();
    std::string key = keyFor(filename);
    if (key.empty()) return nullptr;  // FileUtils logged the missing file
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second.get();
    if (sizeOnly_ && !graphicsDevice()) {
        int w = 0, h = 0;
        if (!Image::readSize(key, w, h)) return nullptr;
        Texture2D* sized = Texture2D::createEmpty(w, h);
        if (sized) textures_[key] = sized;
        return sized;
    }
    std::unique_ptr<Image> image = Image::fromPath(key);
    if (!image) return nullptr;
    Texture2D* texture = Texture2D::createWithImage(*image);
    if (!texture) return nullptr;
    textures_[key] = texture;
    return texture;
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second.get();
    Texture2D* texture = Texture2D::createWithImage(image);
    if (!texture) return nullptr;
    textures_[key] = texture;
    return texture;
}

void TextureCache::addImageAsync(const std::string& filename, Callback callback) {
    ENG_ASSERT_MAIN_THREAD("TextureCache::addImageAsync");
    Director* director = Director::getInstance();
    std::string key = keyFor(filename);
    if (key.empty()) {
        director->runOnMainThread([callback] {
            if (callback) callback(nullptr);
        });
        return;
    }
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        RefPtr<Texture2D> texture = it->second;
        director->runOnMainThread([callback, texture] {
            if (callback) callback(texture.get());
        });
        return;
    }
    auto waiting = waiting_.find(key);
    if (waiting != waiting_.end()) {
        waiting->second.push_back(std::move(callback));
        return;
    }
    if (sizeOnly_ && !graphicsDevice()) {
        // A header is quicker to read than a job is to schedule.
        RefPtr<Texture2D> texture(addImage(key));
        director->runOnMainThread([callback, texture] {
            if (callback) callback(texture.get());
        });
        return;
    }
    waiting_[key].push_back(std::move(callback));
    std::shared_ptr<Decodes> decodes = decodes_;
    {
        std::lock_guard<std::mutex> lock(decodes->mutex);
        ++decodes->pending;
    }
    JobQueue::getInstance()->post([decodes, key] {
        if (decodes->alive) {
            auto image = std::make_shared<std::unique_ptr<Image>>(Image::fromPath(key));
            if (*image) (*image)->computeCoverage();
            if (Director* mainThread = Director::getInstanceIfExists())
                mainThread->runOnMainThread([decodes, image, key] {
                    if (decodes->alive && g_cache) g_cache->finishAsync(key, std::move(*image));
                });
        }
        // Counted done once handed over, so a frame after waitForAsyncDecodes() sees it.
        decodes->finished();
    });
}

void TextureCache::finishAsync(const std::string& key, std::unique_ptr<Image> image) {
    Texture2D* texture = nullptr;
    auto cached = textures_.find(key);
    if (cached != textures_.end()) {
        texture = cached->second.get();
    } else if (image) {
        texture = Texture2D::createWithImage(*image);
        if (texture) textures_[key] = texture;
    }
    std::vector<Callback> callbacks;
    auto it = waiting_.find(key);
    if (it != waiting_.end()) {
        callbacks = std::move(it->second);
        waiting_.erase(it);
    }
    RefPtr<Texture2D> keep(texture);  // a callback may clear the cache
    for (auto& cb : callbacks)
        if (cb) cb(texture);
}

size_t TextureCache::pendingAsyncCount() const {
    std::lock_guard<std::mutex> lock(decodes_->mutex);
    return decodes_->pending;
}

void TextureCache::waitForAsyncDecodes() {
    decodes_->waitUntilNonePending();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second.get();
    if (!FileUtils::getInstance()->isFileExist(key)) return nullptr;
    it = textures_.find(keyFor(key));
    return it != textures_.end() ? it->second.get() : nullptr;
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.get() == texture)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key)) return;
    if (FileUtils::getInstance()->isFileExist(key)) textures_.erase(keyFor(key));
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->getReferenceCount() == 1)
            it = textures_.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

}  // namespace eng
