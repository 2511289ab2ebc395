// Backend-neutral drawing interface. Nodes submit geometry in world (design) coordinates
// during visit(); the backend batches consecutive quads that share texture, program and
// blend mode into one draw call. Custom commands run in submission order.
//
// Fill saving (on by default): geometry wholly outside the target is dropped before it is
// batched, and geometry marked opaque (every pixel it covers comes out fully opaque) may be
// drawn without blending, nearest first, so that the depth test drops the pixels it hides;
// sprites then also submit trimmed meshes around their visible part. None of it changes the
// picture; turning it off gives the plain drawing to compare with.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/RenderStats.h"

namespace eng {

class Texture2D;
class GLProgram;

struct Vertex {
    float x = 0.f, y = 0.f;  // world position (design pixels)
    float u = 0.f, v = 0.f;  // texture coordinates, v = 0 at the image's top row
    Color4B color;
};

// Corners in the order bottom-left, bottom-right, top-left, top-right.
struct QuadCommand {
    const Texture2D* texture = nullptr;  // null draws the vertex colours only
    GLProgram* program = nullptr;        // null uses the default textured-colour program
    BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vertex vertices[4];
    bool opaque = false;  // every pixel comes out fully opaque: no blending needed
};

// Triangles the caller keeps until the call returns (sprites' trimmed meshes): nothing to
// allocate per draw.
struct MeshCommand {
    const Texture2D* texture = nullptr;
    GLProgram* program = nullptr;
    BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    const Vertex* vertices = nullptr;
    size_t vertexCount = 0;
    const uint16_t* indices = nullptr;  // three per triangle
    size_t indexCount = 0;
    bool opaque = false;
};

// True when a draw with this colour alpha, blend function and program (null: the standard
// one) shows fully opaque texels exactly as they are, so blending can be left out.
bool drawsOpaqueTexelsUnchanged(uint8_t alpha, const BlendFunc& blend, const GLProgram* program);

// Lines, points and fans, drawn at once (not batched) with the program's current uniforms.
enum class PrimitiveType { Points, Lines, LineStrip, LineLoop, Triangles, TriangleStrip, TriangleFan };

struct PrimitivesCommand {
    PrimitiveType type = PrimitiveType::Triangles;
    const Texture2D* texture = nullptr;
    GLProgram* program = nullptr;  // null uses the default colour program
    BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::vector<Vertex> vertices;
    float lineWidth = 1.f;
};

// An offscreen framebuffer (RenderTexture). framebuffer 0 with a size means "no GPU storage".
struct RenderTarget {
    uint32_t framebuffer = 0;
    int width = 0;
    int height = 0;
};

struct TrianglesCommand {
    const Texture2D* texture = nullptr;
    GLProgram* program = nullptr;
    BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle
};

class Renderer {
public:
    virtual ~Renderer() = default;

    virtual void beginFrame(const Color4F& clearColor) = 0;
    virtual void endFrame() = 0;

    virtual void drawQuad(const QuadCommand& quad) = 0;
    virtual void drawTriangles(const TrianglesCommand& triangles) = 0;
    // The default copies the mesh into a TrianglesCommand.
    virtual void drawMesh(const MeshCommand& mesh);
    // A picture whose middle is fully opaque: a backend with a depth buffer draws the middle
    // as an opaque draw and the whole quad blended at the same depth, so the whole quad's
    // middle pixels fail the depth test instead of being shaded twice. The default draws the
    // whole quad alone.
    virtual void drawQuadWithOpaqueMiddle(const QuadCommand& whole, const QuadCommand&) { drawQuad(whole); }
    // Flushes pending batches, then runs the function (which may issue backend calls).
    virtual void addCustomCommand(std::function<void()> command) = 0;

    // Flushes pending batches and draws the primitives now. Headless backends ignore it.
    virtual void drawPrimitives(const PrimitivesCommand&) {}

    // Stencil clipping (ClippingNode), nestable. Between beginClip and beginClipContent the
    // draws only mark the stencil (fragments with alpha <= alphaThreshold are left out when
    // the threshold is below 1); then, until endClip, draws show only inside the mark (outside
    // it when inverted). beginClip returns false when no stencil level is left; the caller
    // then draws its content unclipped and must not call the other two.
    virtual bool beginClip(bool inverted, float alphaThreshold) { return true; }
    virtual void beginClipContent() {}
    virtual void endClip() {}

    // Offscreen drawing (RenderTexture). While a target is pushed, draws go into it with
    // design coordinates (0, 0)-(width, height) mapped onto it; clear is optional.
    virtual void pushRenderTarget(const RenderTarget& target, const Color4F* clear) {}
    virtual void popRenderTarget() {}

    // Draw calls issued in the last finished frame.
    virtual unsigned getDrawCalls() const = 0;
    // Every counter of the last finished frame (only the draw calls unless the backend counts).
    virtual RenderStats getFrameStats() const {
        RenderStats stats;
        stats.drawCalls = getDrawCalls();
        return stats;
    }

    void setFillSaving(bool on) { fillSaving_ = on; }
    bool isFillSaving() const { return fillSaving_; }
    // Whether a sprite may leave out its see-through parts: not while a stencil is being
    // marked, where the whole shape counts.
    bool isTrimming() const { return fillSaving_ && !markingStencil_; }
    // True when the backend draws pixels (false headless).
    virtual bool isDrawing() const = 0;
    // True while the device is still drawing the last frame that went to the window: a frame
    // drawn now would only wait in line behind it.
    virtual bool isBusyWithLastFrame() { return false; }

protected:
    void setMarkingStencil(bool marking) { markingStencil_ = marking; }
    // Before the window's pixels are read back: the frame of the last step, if the director
    // left it undrawn (see Director::setSkippingBusyFrames), is drawn first.
    void drawSkippedWindowFrame();

private:
    bool fillSaving_ = true;
    bool markingStencil_ = false;
};

}  // namespace eng
