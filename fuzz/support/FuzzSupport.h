// What every fuzz target shares: the set-up the game's executable makes at start (asset search
// paths, a writable folder of its own, fonts and scene node kinds, a headless director), made
// once per process, and a renderer that takes every draw so the drawing code runs too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/Renderer.h"

namespace fuzz {

// Once per process. Logging is off (it is most of the time a run takes) unless FUZZ_LOG is set.
void setUp();

// A folder searched before the game's assets: files written here stand in for the game's own.
const std::string& assetRoot();
// Writes `size` bytes as assetRoot() + "/" + name (folders made as needed).
void writeAsset(const std::string& name, const uint8_t* data, size_t size);
// An empty folder of this process, below its temporary folder.
std::string scratchDir(const std::string& name);

// Draws nothing, but says it draws, so every node builds its vertices.
class DiscardRenderer final : public eng::Renderer {
public:
    void beginFrame(const eng::Color4F&) override {}
    void endFrame() override {}
    void drawQuad(const eng::QuadCommand& quad) override { vertices_ += 4 + (quad.texture != nullptr); }
    void drawTriangles(const eng::TrianglesCommand& t) override { vertices_ += t.vertices.size(); }
    void addCustomCommand(std::function<void()> command) override {
        if (command) command();
    }
    unsigned getDrawCalls() const override { return 0; }
    bool isDrawing() const override { return true; }
    size_t vertices() const { return vertices_; }

private:
    size_t vertices_ = 0;
};

// The renderer the director draws into.
DiscardRenderer& renderer();

// Runs `frames` frames of the director at 1/60 s.
void stepFrames(int frames);

// Ends the run's engine objects: the running scene, the autorelease pool.
void endRun();

}  // namespace fuzz
