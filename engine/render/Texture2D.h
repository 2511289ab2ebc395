// A picture on the GPU. Headless (no graphics device) a texture keeps only its size, which
// is what layouts and hit rectangles need. Texture coordinates: v = 0 is the picture's top row
// (for render-target textures: the bottom row of what was drawn, see RenderTexture).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/render/AlphaCoverage.h"

namespace eng {

class Image;

class Texture2D : public Ref {
public:
    static Texture2D* createWithImage(const Image& image);
    // GPU storage of the given size without pixels (render targets); size only headless.
    static Texture2D* createEmpty(int width, int height);
    ~Texture2D() override;

    bool initWithImage(const Image& image);
    bool initWithData(const uint8_t* rgba, int width, int height);
    bool initEmpty(int width, int height);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Design pixels; one texel per design pixel.
    Size getContentSize() const { return {float(width_), float(height_)}; }

    // The backend's texture id; 0 headless.
    uint32_t getName() const { return name_; }

    // Linear filtering is the default; alias (nearest) suits pixel-exact character maps.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // Where the picture is see-through or opaque; empty headless and for render targets
    // (whose pixels are not known), which are then drawn as plain quads.
    const AlphaCoverage& getCoverage() const { return coverage_; }
    // The visible part of a texture rectangle (texels, origin top-left), kept per rectangle.
    const SpriteOutline& outlineFor(const Rect& rect) const;
    // Its opaque texels row by row, kept per rectangle (nothing without a coverage).
    const OpaqueRows& opaqueRowsFor(const Rect& rect) const;
    // Changes whenever new pixels are uploaded, so holders of an outline know it is stale.
    unsigned getGeneration() const { return generation_; }

    Texture2D() = default;

private:
    bool upload(const uint8_t* rgba, int width, int height);
    int width_ = 0;
    AlphaCoverage coverage_;
    mutable std::map<std::tuple<float, float, float, float>, SpriteOutline> outlines_;
    static constexpr size_t kMaxOpaqueRows = 256;
    mutable std::map<std::tuple<float, float, float, float>, OpaqueRows> opaqueRows_;
    unsigned generation_ = 0;
    int height_ = 0;
    uint32_t name_ = 0;
};

}  // namespace eng
