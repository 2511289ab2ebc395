// Textures by file, loaded once. addImageAsync decodes on the engine's job queue and uploads
// and calls back on the main thread (through Director::runOnMainThread), so callbacks run
// during a later frame's queued-function step, in the order the decodes finish.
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
    // line when the file is missing or cannot be decoded.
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
    // then run in the next frame). For tests and loading screens that must not race.
    void waitForAsyncDecodes();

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

private:
    TextureCache();
    ~TextureCache();
    struct Decodes;  // shared with the jobs, which may outlive the cache
    void finishAsync(const std::string& key, std::unique_ptr<Image> image);
    std::string keyFor(const std::string& filename) const;

    std::map<std::string, RefPtr<Texture2D>> textures_;
    std::map<std::string, std::vector<Callback>> waiting_;  // main thread only
    std::shared_ptr<Decodes> decodes_;
    bool sizeOnly_ = false;
};

}  // namespace eng
