// GPU resources behind an interface, so textures, programs and render targets can be made
// without the rest of the engine seeing the graphics library. The drawing backend installs
// itself as the device; headless there is none and resources keep only their sizes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    // RGBA8 texture; pixels may be null (contents undefined). 0 on failure.
    virtual uint32_t createTexture(int width, int height, const uint8_t* rgba, bool linearFilter) = 0;
    virtual void setTextureFilter(uint32_t texture, bool linearFilter) = 0;
    virtual void deleteTexture(uint32_t texture) = 0;

    // Compiles and links; attributes are bound to their locations before linking.
    // 0 (and the compiler's log in one log line) on failure.
    virtual uint32_t createProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                   const std::vector<std::pair<std::string, int>>& attributes) = 0;
    virtual int getUniformLocation(uint32_t program, const std::string& name) = 0;
    virtual void deleteProgram(uint32_t program) = 0;

    // A framebuffer drawing into the texture, with a depth and stencil buffer when `depth` is
    // set; without one it gets a stencil buffer only when a draw into it first clips. 0 on
    // failure.
    virtual uint32_t createFramebuffer(uint32_t texture, int width, int height, bool depth) = 0;
    virtual void deleteFramebuffer(uint32_t framebuffer) = 0;

    // RGBA pixels of a rectangle of the framebuffer (0: the window's); x, y count from its
    // bottom-left corner, the rows come from the top of the picture down. False when the
    // read fails.
    virtual bool readPixels(uint32_t framebuffer, int x, int y, int width, int height,
                            std::vector<uint8_t>& rgba) = 0;

    // The graphics library's pending error code, 0 for none.
    virtual uint32_t getError() = 0;
};

// The installed device, or null (headless).
GraphicsDevice* graphicsDevice();
void setGraphicsDevice(GraphicsDevice* device);

// Logs "OpenGL error 0x%04X in <file> <function> <line>" when the device reports an error;
// returns the error code (0 when there is none or no device).
uint32_t checkGraphicsError(const char* file, const char* function, int line);

}  // namespace eng

#define ENG_CHECK_GL_ERROR() ::eng::checkGraphicsError(__FILE__, __func__, __LINE__)
