// Textures by file, loaded once. addImageAsync decodes on the engine's job queue and uploads
// and calls back on the main thread (through Director::runOnMainThread), so callbacks run
// during a later frame's queued-function step, in the order the decodes finish.
//
// Uploads are spread over frames: once a frame has uploaded its budget of decoded pixels, the
// pictures decoded meanwhile wait for the next frame, so a burst of finished decodes never
// stalls one frame (a loading bar keeps moving). Headless (no graphics device) nothing is
// uploaded and nothing waits.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Image;
class Texture2D;

class TextureCache {
public:
    static TextureCache* getInstance();
    // Drops every texture and waits for running decodes; callbacks still queued are dropped.
    static void destroyInstance();

    // The texture of an image file (PNG or JPEG) through the search path. Null and one log
    // line when the file is missing or cannot be decoded. A file whose asynchronous decode is
    // under way is not decoded twice: a decode still queued is done here instead, one already
    // running is waited for; its callbacks still come in a later frame.
    Texture2D* addImage(const std::string& filename);
    // A texture for a picture made in memory, cached under the key.
    Texture2D* addImage(const Image& image, const std::string& key);

    // The callback gets the texture, or null when the file could not be loaded. A texture
    // already cached is also handed over through the main-thread queue, never synchronously.
    using Callback = std::function<void(Texture2D*)>;
    void addImageAsync(const std::string& filename, Callback callback);
    // Requests whose decode has not been handed to the main thread yet.
    size_t pendingAsyncCount() const;
    // Blocks until every requested decode has been handed to the main thread (the callbacks
    // then run in the next frame, or over the next frames when their uploads exceed a
    // frame's budget). For tests and loading screens that must not race.
    void waitForAsyncDecodes();

    // Decoded pixels (RGBA bytes) uploaded per frame before the rest waits for the next one;
    // a frame always uploads at least one picture. 0: no limit.
    static constexpr size_t kDefaultUploadBudget = size_t(16) << 20;
    void setUploadBudget(size_t bytesPerFrame) { uploadBudget_ = bytesPerFrame; }
    size_t getUploadBudget() const { return uploadBudget_; }

    // Headless runs need only the sizes of pictures: with no graphics device and size-only
    // on, files are read up to their header and never decoded (a damaged body then goes
    // unnoticed), and async requests are answered from the header at once, through the
    // main-thread queue as always. Off by default.
    void setSizeOnly(bool sizeOnly) { sizeOnly_ = sizeOnly; }
    bool isSizeOnly() const { return sizeOnly_; }

    // Looks up by the name given to addImage or by its full path; null when not cached.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    // Releases the textures nobody but the cache holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }
    // The keys of the cached textures (a file's full path), in key order.
    std::vector<std::string> getCachedKeys() const;

private:
    TextureCache();
    ~TextureCache();
    struct Decodes;  // shared with the jobs, which may outlive the cache
    struct Request;  // one file's decode, shared with its job
    // A decode handed over: uploaded now, or later when this frame's budget is spent.
    void finishAsync(const std::shared_ptr<Request>& request);
    void completeAsync(const std::shared_ptr<Request>& request);
    void uploadDeferred();
    // Whether this frame has uploaded its budget (the count starts again in each frame).
    bool uploadBudgetSpent();
    Texture2D* upload(const std::string& key, const Image& image);
    // addImage of a file being decoded for an async request: its picture, decoded once.
    std::unique_ptr<Image> takeOver(const std::shared_ptr<Request>& request);
    std::string keyFor(const std::string& filename) const;

    std::map<std::string, RefPtr<Texture2D>> textures_;
    // Main thread only: callbacks and the decode of each file in flight, and decodes whose
    // upload waits for a later frame (in the order they came).
    std::map<std::string, std::vector<Callback>> waiting_;
    std::map<std::string, std::shared_ptr<Request>> inFlight_;
    std::vector<std::shared_ptr<Request>> deferred_;
    bool resumePosted_ = false;
    size_t uploadBudget_ = kDefaultUploadBudget;
    size_t uploadedThisFrame_ = 0;
    unsigned uploadFrame_ = 0;
    std::shared_ptr<Decodes> decodes_;
    bool sizeOnly_ = false;
};

}  // namespace eng
