// Headless renderer: accepts every command, draws nothing, but counts the batches that a
// drawing backend would issue so tests can check batching.
#pragma once

#include "engine/render/Renderer.h"

namespace eng {

class NullRenderer final : public Renderer {
public:
    void beginFrame(const Color4F&) override {
        calls_ = 0;
        last_ = {};
    }
    void endFrame() override { lastFrameCalls_ = calls_; }
    void drawQuad(const QuadCommand& quad) override { batch(quad.texture, quad.program, quad.blend); }
    void drawTriangles(const TrianglesCommand& t) override { batch(t.texture, t.program, t.blend); }
    void addCustomCommand(std::function<void()> command) override {
        last_ = {};
        if (command) command();
    }
    unsigned getDrawCalls() const override { return lastFrameCalls_; }
    bool isDrawing() const override { return false; }

private:
    struct Key {
        const Texture2D* texture = nullptr;
        GLProgram* program = nullptr;
        BlendFunc blend;
        bool valid = false;
    };
    void batch(const Texture2D* texture, GLProgram* program, const BlendFunc& blend) {
        if (!last_.valid || last_.texture != texture || last_.program != program || last_.blend != blend) {
            ++calls_;
            last_ = {texture, program, blend, true};
        }
    }
    Key last_;
    unsigned calls_ = 0;
    unsigned lastFrameCalls_ = 0;
};

}  // namespace eng
