// A renderer that keeps the quads of the last frame, for tests that check what was drawn.
#pragma once

#include <functional>
#include <vector>

#include "engine/render/Renderer.h"

namespace testenv {

struct RecordingRenderer : eng::Renderer {
    void beginFrame(const eng::Color4F&) override { quads.clear(); }
    void endFrame() override {}
    void drawQuad(const eng::QuadCommand& q) override { quads.push_back(q); }
    void drawTriangles(const eng::TrianglesCommand&) override {}
    void addCustomCommand(std::function<void()> c) override {
        if (c) c();
    }
    unsigned getDrawCalls() const override { return static_cast<unsigned>(quads.size()); }
    bool isDrawing() const override { return false; }
    std::vector<eng::QuadCommand> quads;
};

}  // namespace testenv
