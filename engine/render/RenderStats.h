// What one frame sends to the GPU, counted the same way by every backend (headless too, as
// if it drew), and the view test that drops geometry lying wholly outside the target before
// it is batched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eng {

struct Vertex;

struct RenderStats {
    unsigned drawCalls = 0;
    unsigned vertices = 0;
    // Batches ended before the end of the frame because the next draw needed another texture,
    // program or blend function, or a custom command, primitives, clipping or a render-target
    // change came in between.
    unsigned batchesBroken = 0;
    // Pixels covered by the triangles sent, in target pixels, clipped to the target: with no
    // overdraw this would be the screen's area once.
    uint64_t pixelsSubmitted = 0;
    // Of those, the pixels of opaque draws: drawn without blending, nearest first, so that
    // what they hide fails the depth test instead of being shaded.
    uint64_t pixelsOpaque = 0;
    // Quads and triangle lists dropped because they lay wholly outside the target.
    unsigned culled = 0;
    // Pixels of quads cut away or dropped before drawing because opaque pixels drawn later
    // cover them (counted in pixelsSubmitted all the same). The GL backend only.
    uint64_t pixelsLeftOut = 0;
};

// Counts one frame. The view is the current target in design coordinates, (0, 0) to
// (width, height), and its scale to target pixels.
class FrameCounter {
public:
    void beginFrame() {
        current_ = {};
        area_ = 0.0;
        opaqueArea_ = 0.0;
    }
    void endFrame() { last_ = current_; }
    void setView(float width, float height, float pixelsPerUnitX, float pixelsPerUnitY);

    // True (and counted) when the vertices lie wholly outside the view.
    bool cull(const Vertex* vertices, size_t count);
    // Triangles sent: their vertices and the pixels they cover.
    void addTriangles(const Vertex* vertices, size_t vertexCount, const uint16_t* indices, size_t indexCount,
                      bool opaque = false);
    // A quad in the corner order of QuadCommand.
    void addQuad(const Vertex* corners);
    // Takes back the pixels of a quad that a draw's own opaque middle is sure to hide.
    void subtractQuadPixels(const Vertex* corners);
    void addDrawCall() { ++current_.drawCalls; }
    void addLeftOut(uint64_t pixels) { current_.pixelsLeftOut += pixels; }
    void addBrokenBatch() { ++current_.batchesBroken; }

    const RenderStats& current() const { return current_; }
    const RenderStats& last() const { return last_; }

private:
    double clippedArea(const Vertex& a, const Vertex& b, const Vertex& c) const;
    float width_ = 1280.f, height_ = 720.f;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    double area_ = 0.0;  // in target pixels; rounded once into the counter
    double opaqueArea_ = 0.0;
    RenderStats current_;
    RenderStats last_;
};

}  // namespace eng
