// The OpenGL ES 2.0 drawing backend. Needs a current GL ES 2 context (made by the SDL
// platform or a test fixture) for its whole life; installs itself as the graphics device.
// Quads and triangle lists that share texture, program and blend function are collected in
// one vertex array and drawn with one call; anything else (a custom command, primitives,
// clipping, a render-target change, the end of the frame) ends the segment being collected.
// Every draw of a segment gets a depth of its own, nearer than the one before; the segment's
// opaque draws go first, nearest first and without blending, writing depth, then the others
// in order, tested against that depth, so pixels that opaque draws hide are never shaded.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/Renderer.h"

namespace eng {

class GLES2Renderer final : public Renderer, public GraphicsDevice {
public:
    GLES2Renderer();
    ~GLES2Renderer() override;
    // Compiles the built-in programs. False and one log line without a usable context.
    // getProc loads functions the context may or may not offer (null: none are used).
    bool init(void* (*getProc)(const char*) = nullptr);

    // The design area (mapped onto the whole window) and the window's framebuffer in pixels.
    void setDesignSize(const Size& size);
    void setWindowPixelSize(int width, int height);
    int getWindowPixelWidth() const;
    int getWindowPixelHeight() const;

    // --- Renderer ---
    void beginFrame(const Color4F& clearColor) override;
    void endFrame() override;
    void drawQuad(const QuadCommand& quad) override;
    void drawTriangles(const TrianglesCommand& triangles) override;
    void drawMesh(const MeshCommand& mesh) override;
    void drawQuadWithOpaqueMiddle(const QuadCommand& whole, const QuadCommand& middle) override;
    void addCustomCommand(std::function<void()> command) override;
    void drawPrimitives(const PrimitivesCommand& primitives) override;
    bool beginClip(bool inverted, float alphaThreshold) override;
    void beginClipContent() override;
    void endClip() override;
    void pushRenderTarget(const RenderTarget& target, const Color4F* clear) override;
    void popRenderTarget() override;
    unsigned getDrawCalls() const override;
    RenderStats getFrameStats() const override;
    bool isDrawing() const override { return true; }
    bool isBusyWithLastFrame() override;
    // Vertices sent in the last finished frame.
    unsigned getVerticesDrawn() const;
    // Pushes what is batched to the GPU (before reading pixels, for instance).
    void flush();

    // --- GraphicsDevice ---
    uint32_t createTexture(int width, int height, const uint8_t* rgba, bool linearFilter) override;
    void setTextureFilter(uint32_t texture, bool linearFilter) override;
    void deleteTexture(uint32_t texture) override;
    uint32_t createProgram(const std::string& vertexSource, const std::string& fragmentSource,
                           const std::vector<std::pair<std::string, int>>& attributes) override;
    int getUniformLocation(uint32_t program, const std::string& name) override;
    void deleteProgram(uint32_t program) override;
    uint32_t createFramebuffer(uint32_t texture, int width, int height, bool depth) override;
    void deleteFramebuffer(uint32_t framebuffer) override;
    bool readPixels(uint32_t framebuffer, int x, int y, int width, int height,
                    std::vector<uint8_t>& rgba) override;
    uint32_t getError() override;

    struct State;  // opaque; defined with the GL code

private:
    // Where submit() put a draw's vertices and indices: in the opaque draws or the blended
    // ones, from `at` and `index`.
    struct Placed {
        bool drawn = false;
        bool front = false;
        uint32_t at = 0;
        uint32_t index = 0;
    };
    void recordQuad(const QuadCommand& quad, const Placed& placed);
    void cutHiddenQuads();
    void dropHiddenTriangles();
    Placed submit(const Texture2D* texture, GLProgram* program, const BlendFunc& blend,
                  const Vertex* vertices, size_t count, const uint16_t* indices, size_t indexCount,
                  bool opaque, bool sameDepth, bool cull);
    void flushSegment(bool frameEnd);
    bool attachStencil();
    std::unique_ptr<State> s_;
};

}  // namespace eng
