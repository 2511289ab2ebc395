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
    std::condition_variable decoded;  // a request's picture is ready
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

struct TextureCache::Request {
    // Queued: waiting for a worker; Decoding: a worker has it; Decoded: the picture (or null
    // for a file that failed) is in `image`; TakenOver: the main thread decodes it itself and
    // the job does nothing. Guarded by Decodes::mutex.
    enum class State { Queued, Decoding, Decoded, TakenOver };
    std::string key;
    bool coverage = false;  // worked out with the decode: only a graphics device uses it
    State state = State::Queued;
    std::unique_ptr<Image> image;
};

TextureCache::TextureCache() : decodes_(std::make_shared<Decodes>()) {}

TextureCache::~TextureCache() {
    decodes_->alive = false;  // queued decodes and hand-overs of this cache now do nothing
    decodes_->waitUntilNonePending();
}

std::string TextureCache::keyFor(const std::string& filename) const {
    return FileUtils::getInstance()->fullPathForFilename(filename);
}

Texture2D* TextureCache::upload(const std::string& key, const Image& image) {
    Texture2D* texture = Texture2D::createWithImage(image);
    if (!texture) return nullptr;
    textures_[key] = texture;
    // Pictures a screen asks for at once count against the frame's budget too.
    if (graphicsDevice()) {
        uploadBudgetSpent();  // starts the count of a new frame
        uploadedThisFrame_ += size_t(image.getWidth()) * size_t(image.getHeight()) * 4;
    }
    return texture;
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
    std::unique_ptr<Image> image;
    auto flying = inFlight_.find(key);
    if (flying != inFlight_.end()) {
        std::shared_ptr<Request> request = flying->second;
        inFlight_.erase(flying);
        image = takeOver(request);
    } else {
        image = Image::fromPath(key);
    }
    return image ? upload(key, *image) : nullptr;
}

std::unique_ptr<Image> TextureCache::takeOver(const std::shared_ptr<Request>& request) {
    std::unique_lock<std::mutex> lock(decodes_->mutex);
    if (request->state == Request::State::Queued) {
        // Decoded here, now, rather than after the decodes queued before it; its job finds
        // it taken and does nothing, so the hand-over is posted from here (it finds the
        // texture that addImage is about to cache).
        request->state = Request::State::TakenOver;
        lock.unlock();
        std::unique_ptr<Image> image = Image::fromPath(request->key);
        Director::getInstance()->runOnMainThread([decodes = decodes_, request] {
            if (decodes->alive && g_cache) g_cache->finishAsync(request);
        });
        return image;
    }
    decodes_->decoded.wait(lock, [&] { return request->state == Request::State::Decoded; });
    // The job hands it over as well; by then the texture is cached and nothing is uploaded.
    return std::move(request->image);
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second.get();
    return upload(key, image);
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
    auto request = std::make_shared<Request>();
    request->key = key;
    request->coverage = graphicsDevice() != nullptr;
    inFlight_[key] = request;
    std::shared_ptr<Decodes> decodes = decodes_;
    {
        std::lock_guard<std::mutex> lock(decodes->mutex);
        ++decodes->pending;
    }
    JobQueue::getInstance()->post([decodes, request] {
        bool mine = false;
        {
            std::lock_guard<std::mutex> lock(decodes->mutex);
            mine = decodes->alive && request->state == Request::State::Queued;
            if (mine) request->state = Request::State::Decoding;
        }
        if (mine) {
            std::unique_ptr<Image> image = Image::fromPath(request->key);
            if (image && request->coverage) image->computeCoverage();
            {
                std::lock_guard<std::mutex> lock(decodes->mutex);
                request->image = std::move(image);
                request->state = Request::State::Decoded;
            }
            decodes->decoded.notify_all();
            if (Director* mainThread = Director::getInstanceIfExists())
                mainThread->runOnMainThread([decodes, request] {
                    if (decodes->alive && g_cache) g_cache->finishAsync(request);
                });
        }
        // Counted done once handed over, so a frame after waitForAsyncDecodes() sees it.
        decodes->finished();
    });
}

bool TextureCache::uploadBudgetSpent() {
    if (uploadBudget_ == 0 || !graphicsDevice()) return false;  // nothing to upload headless
    Director* director = Director::getInstanceIfExists();
    if (!director) return false;
    const unsigned frame = director->getTotalFrames();
    if (frame != uploadFrame_) {
        uploadFrame_ = frame;
        uploadedThisFrame_ = 0;
    }
    return uploadedThisFrame_ >= uploadBudget_;
}

void TextureCache::finishAsync(const std::shared_ptr<Request>& request) {
    // Later decodes queue up behind the waiting ones, so callbacks keep their order.
    if (!deferred_.empty() || uploadBudgetSpent()) {
        deferred_.push_back(request);
        if (!resumePosted_) {
            resumePosted_ = true;
            Director::getInstance()->runOnMainThread([decodes = decodes_] {
                if (decodes->alive && g_cache) g_cache->uploadDeferred();
            });
        }
        return;
    }
    completeAsync(request);
}

// Runs in the frame after the budget was spent (functions queued from queued functions wait
// for the next frame), and again in each frame until nothing waits.
void TextureCache::uploadDeferred() {
    resumePosted_ = false;
    std::vector<std::shared_ptr<Request>> waiting;
    waiting.swap(deferred_);
    size_t next = 0;
    while (next < waiting.size() && !uploadBudgetSpent()) completeAsync(waiting[next++]);
    if (next == waiting.size()) return;
    deferred_.insert(deferred_.begin(), waiting.begin() + std::ptrdiff_t(next), waiting.end());
    if (!resumePosted_) {
        resumePosted_ = true;
        Director::getInstance()->runOnMainThread([decodes = decodes_] {
            if (decodes->alive && g_cache) g_cache->uploadDeferred();
        });
    }
}

void TextureCache::completeAsync(const std::shared_ptr<Request>& request) {
    const std::string& key = request->key;
    auto flying = inFlight_.find(key);
    if (flying != inFlight_.end() && flying->second == request) inFlight_.erase(flying);
    Texture2D* texture = nullptr;
    auto cached = textures_.find(key);
    if (cached != textures_.end()) {
        texture = cached->second.get();
    } else if (request->image) {
        texture = upload(key, *request->image);
    }
    request->image.reset();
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

std::vector<std::string> TextureCache::getCachedKeys() const {
    std::vector<std::string> keys;
    keys.reserve(textures_.size());
    for (const auto& [key, texture] : textures_) keys.push_back(key);
    return keys;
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
