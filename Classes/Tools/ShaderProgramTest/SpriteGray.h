// A sprite that can be switched to grey and back.
#pragma once

#include <string>

#include "engine/render/Sprite.h"

class SpriteGray : public eng::Sprite {
public:
    // Use create(); public for createObject.
    SpriteGray() = default;
    // Null when the image is missing.
    static SpriteGray* create(const std::string& path);

    // Draws with the grey program ("shader/gray.vsh", "shader/gray.fsh").
    void setGray();
    // Back to the engine's standard textured-sprite program.
    void releaseGray();
    bool isGray() const;
};
