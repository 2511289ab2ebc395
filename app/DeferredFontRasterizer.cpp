/*
 * Puts off making the real font backend until the first `openFace()`, then passes calls on to it.
 */
#include "DeferredFontRasterizer.h"

#include "engine/base/Log.h"

DeferredFontRasterizer::DeferredFontRasterizer(const char* name, Factory factory)
    : name_(name), factory_(std::move(factory)) {}

eng::FontFace* DeferredFontRasterizer::openFace(const std::string& fullPath, int pointSize, int outline) {
    if (!tried_) {
        // Set before the factory runs, so a failure is not tried again and later calls return null
        // without another log line.
        tried_ = true;
        std::string error;
        backend_ = factory_ ? factory_(error) : nullptr;
        factory_ = nullptr;  // what it holds is not needed again
        if (!backend_)
            eng::log("Label: the %s text backend cannot be made (%s); texts are laid out empty", name_,
                     error.empty() ? "no reason given" : error.c_str());
    }
    return backend_ ? backend_->openFace(fullPath, pointSize, outline) : nullptr;
}

void DeferredFontRasterizer::purgeFaces() {
    // Purging does not make the backend.
    if (backend_) backend_->purgeFaces();
}
