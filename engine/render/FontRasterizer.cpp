/*
 * Keeps the one installed font backend in a function-local static, made on first use; installing
 * another destroys the one before.
 */
#include "engine/render/FontRasterizer.h"

namespace eng {

namespace {
std::unique_ptr<FontRasterizer>& installed() {
    static std::unique_ptr<FontRasterizer> rasterizer;
    return rasterizer;
}
}  // namespace

FontRasterizer* FontRasterizer::getInstance() {
    return installed().get();
}

void FontRasterizer::setInstance(std::unique_ptr<FontRasterizer> rasterizer) {
    installed() = std::move(rasterizer);
}

}  // namespace eng
