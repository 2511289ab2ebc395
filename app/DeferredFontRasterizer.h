// A font backend made the first time a text is laid out. Headless, the FreeType backend comes
// from the text library (HeadlessText.h), which maps FreeType and the libraries it pulls in: a
// run that shows no text (a level's replay) loads none of them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render/FontRasterizer.h"

class DeferredFontRasterizer final : public eng::FontRasterizer {
public:
    // Makes the backend, or returns null with `error` saying why.
    using Factory = std::function<std::unique_ptr<eng::FontRasterizer>(std::string& error)>;

    // `name` is the backend's name for the log, known before it is made.
    DeferredFontRasterizer(const char* name, Factory factory);

    // The first call makes the backend; when it cannot be made, that is logged once and every
    // face fails to open, as with a backend whose font library does not start.
    eng::FontFace* openFace(const std::string& fullPath, int pointSize, int outline) override;
    void purgeFaces() override;
    const char* backendName() const override { return name_; }

    // Whether the backend has been made (tried, when it could not be).
    bool started() const { return tried_; }

private:
    const char* name_;
    Factory factory_;
    std::unique_ptr<eng::FontRasterizer> backend_;
    bool tried_ = false;
};
