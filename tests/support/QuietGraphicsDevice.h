// A graphics device that makes textures (name 1) and nothing else, keeps nothing and reports
// no error: the base for test devices that note only the calls their test is about.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/GraphicsDevice.h"

namespace rendertest {

class QuietGraphicsDevice : public eng::GraphicsDevice {
public:
    uint32_t createTexture(int, int, const uint8_t*, bool) override { return 1; }
    void setTextureFilter(uint32_t, bool) override {}
    void deleteTexture(uint32_t) override {}
    uint32_t createProgram(const std::string&, const std::string&,
                           const std::vector<std::pair<std::string, int>>&) override {
        return 0;
    }
    int getUniformLocation(uint32_t, const std::string&) override { return -1; }
    void deleteProgram(uint32_t) override {}
    uint32_t createFramebuffer(uint32_t, int, int, bool) override { return 0; }
    void deleteFramebuffer(uint32_t) override {}
    bool readPixels(uint32_t, int, int, int, int, std::vector<uint8_t>&) override { return false; }
    uint32_t getError() override { return 0; }
};

}  // namespace rendertest
