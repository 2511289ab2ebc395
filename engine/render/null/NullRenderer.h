// Headless renderer: accepts every command, draws nothing, but counts what a drawing backend
// would send (batches in submission order, vertices, pixels, what lies outside the view) so
// tests can check batching and culling.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

// Each draw is offered to counter_, which may cull it while fill saving is on, and quads and
// triangle lists then go to batch(), which opens a new draw call when texture, program or blend
// differs from the draw before. Custom commands, primitives and render-target changes clear that
// remembered key, so the next quad starts a batch even with unchanged state. The counter's view
// follows the innermost render target, or the design area when none is pushed.
class NullRenderer final : public Renderer {
public:
    NullRenderer() { counter_.setView(view_.width, view_.height, 1.f, 1.f); }
    // The design area the window shows (1280 × 720 unless told otherwise).
    void setViewSize(const Size& size) {
        view_ = size;
        // While a target is pushed the view stays that target's; popRenderTarget() applies the new
        // size once the stack is empty.
        if (targets_.empty()) counter_.setView(size.width, size.height, 1.f, 1.f);
    }

    void beginFrame(const Color4F&) override {
        counter_.beginFrame();
        // With the key forgotten, the first draw of a frame opens a batch even if it matches the
        // last one of the frame before.
        last_ = {};
        targets_.clear();
        counter_.setView(view_.width, view_.height, 1.f, 1.f);
    }
    void endFrame() override { counter_.endFrame(); }
    void drawQuad(const QuadCommand& quad) override {
        // A culled quad returns before batch(), so it neither costs a draw call nor splits the
        // draws around it.
        if (isFillSaving() && counter_.cull(quad.vertices, 4)) return;
        counter_.addQuad(quad.vertices);
        batch(quad.texture, quad.program, quad.blend);
    }
    void drawTriangles(const TrianglesCommand& t) override {
        submit(t.texture, t.program, t.blend, t.vertices.data(), t.vertices.size(), t.indices.data(),
               t.indices.size());
    }
    void drawMesh(const MeshCommand& m) override {
        submit(m.texture, m.program, m.blend, m.vertices, m.vertexCount, m.indices, m.indexCount);
    }
    void addCustomCommand(std::function<void()> command) override {
        // Ended before the command runs, so that anything it draws through this renderer starts a
        // new batch.
        breakBatch();
        if (command) command();
    }
    // Counted as the drawing backend counts them: each a draw call of its own.
    void drawPrimitives(const PrimitivesCommand& p) override {
        breakBatch();
        if (p.vertices.empty()) return;
        if (isFillSaving() && counter_.cull(p.vertices.data(), p.vertices.size())) return;
        counter_.addDrawCall();
        counter_.addTriangles(p.vertices.data(), p.vertices.size(), nullptr, 0);
    }
    void pushRenderTarget(const RenderTarget& target, const Color4F*) override {
        breakBatch();
        targets_.push_back(target);
        counter_.setView(float(std::max(1, target.width)), float(std::max(1, target.height)), 1.f, 1.f);
    }
    void popRenderTarget() override {
        breakBatch();
        // A pop without a push is harmless: the stack stays empty and the design area is set
        // again.
        if (!targets_.empty()) targets_.pop_back();
        if (targets_.empty())
            counter_.setView(view_.width, view_.height, 1.f, 1.f);
        else
            counter_.setView(float(std::max(1, targets_.back().width)),
                             float(std::max(1, targets_.back().height)), 1.f, 1.f);
    }
    unsigned getDrawCalls() const override { return counter_.last().drawCalls; }
    RenderStats getFrameStats() const override { return counter_.last(); }
    // The counters of the frame being drawn (tests that draw outside a director frame).
    const RenderStats& getCurrentStats() const { return counter_.current(); }
    bool isDrawing() const override { return false; }

private:
    // What the open batch shares. Null is a possible texture or program, so valid tells whether a
    // batch is open at all.
    struct Key {
        const Texture2D* texture = nullptr;
        GLProgram* program = nullptr;
        BlendFunc blend;
        bool valid = false;
    };
    void submit(const Texture2D* texture, GLProgram* program, const BlendFunc& blend, const Vertex* v,
                size_t count, const uint16_t* indices, size_t indexCount) {
        if (count == 0 || indexCount == 0) return;
        if (isFillSaving() && counter_.cull(v, count)) return;
        counter_.addTriangles(v, count, indices, indexCount);
        batch(texture, program, blend);
    }
    void batch(const Texture2D* texture, GLProgram* program, const BlendFunc& blend) {
        // Textures A, A, B, A with the same program and blend give three draw calls and two broken
        // batches.
        if (!last_.valid || last_.texture != texture || last_.program != program || last_.blend != blend) {
            if (last_.valid) counter_.addBrokenBatch();
            counter_.addDrawCall();
            last_ = {texture, program, blend, true};
        }
    }
    void breakBatch() {
        if (last_.valid) counter_.addBrokenBatch();
        last_ = {};
    }
    Key last_;
    Size view_{1280.f, 720.f};
    std::vector<RenderTarget> targets_;
    FrameCounter counter_;
};

}  // namespace eng
