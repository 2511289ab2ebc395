// The sprite bench's scene, shared by the bench and the render test that checks fill saving
// keeps its picture: N sprites from one 256 × 256 atlas of 16 discs (64 × 64 cells drawn at
// half scale, so 32 × 32 on screen), placed and moving the same way on every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"

namespace spritefield {

// The atlas as a PNG in the temporary folder; its path.
inline std::string writeAtlas(const std::string& folder = std::filesystem::temp_directory_path().string()) {
    const int size = 256, cell = 64;
    std::vector<uint8_t> px(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int c = (y / cell) * 4 + x / cell;
            float dx = float(x % cell) - 31.5f, dy = float(y % cell) - 31.5f;
            float d = dx * dx + dy * dy;
            uint8_t* p = &px[(size_t(y) * size + size_t(x)) * 4];
            p[0] = uint8_t(40 + c * 13);
            p[1] = uint8_t(200 - c * 9);
            p[2] = uint8_t(90 + c * 7);
            // A soft rim, as drawn art has: the linear filter and blending both matter.
            p[3] = d < 28.f * 28.f ? 255 : d < 30.f * 30.f ? 128 : 0;
        }
    std::string path = folder + "/sprite_field_atlas.png";
    eng::Image(size, size, std::move(px)).saveToFile(path);
    return path;
}

struct Mover {
    eng::Sprite* sprite;
    eng::Vec2 velocity;
};

// Adds n sprites of the atlas to the parent; null entries are never returned.
inline std::vector<Mover> populate(eng::Node* parent, const std::string& atlas, int n) {
    std::vector<Mover> movers;
    movers.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        int c = i % 16;
        eng::Sprite* s = eng::Sprite::create(atlas, eng::Rect(float(c % 4 * 64), float(c / 4 * 64), 64, 64));
        if (!s) break;
        s->setPosition(float((i * 37) % 1280), float((i * 91) % 720));
        s->setScale(0.5f);
        parent->addChild(s);
        movers.push_back({s, eng::Vec2(float((i % 7) - 3) * 2.f + 0.5f, float((i % 5) - 2) * 2.f + 0.5f)});
    }
    return movers;
}

// One frame of movement: bounce off the edges of the 1280 × 720 screen.
inline void move(std::vector<Mover>& movers) {
    for (Mover& m : movers) {
        eng::Vec2 p = m.sprite->getPosition() + m.velocity;
        if (p.x < 0.f || p.x > 1280.f) m.velocity.x = -m.velocity.x;
        if (p.y < 0.f || p.y > 720.f) m.velocity.y = -m.velocity.y;
        m.sprite->setPosition(p);
    }
}

}  // namespace spritefield
