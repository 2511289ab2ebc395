// The physics debug drawing over a screen, for level authors: the world's shapes, joints and
// centres of mass (GLESDebugDraw, 32 pixels a metre) and, in the top-left corner, the batches
// and vertices the renderer sent in the last frame. F3 switches it on and off; the switch is
// process-wide, so it stays as it is when a level is rebuilt or the next one opens.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <string>

#include "engine/core/Node.h"

namespace eng {
class Label;
class LayerColor;
}  // namespace eng

class GLESDebugDraw;

class PhysicsDebugLayer : public eng::Node {
public:
    static constexpr float kRatio = 32.f;
    // Shapes, joints and centres of mass.
    static constexpr uint32 kFlags = b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_centerOfMassBit;

    // Draws `world` in the space of `follow`, so a shaken play layer takes its outlines along;
    // without a node to follow, in the space of this node's parent. `follow` is retained, so
    // give the node that owns the world (a sibling, never an ancestor: that would be a cycle);
    // without one, the world must outlive this node.
    static PhysicsDebugLayer* create(b2World* world, eng::Node* follow = nullptr);
    bool init(b2World* world, eng::Node* follow);
    ~PhysicsDebugLayer() override;

    static bool isShown();
    static void setShown(bool shown);

    // The statistics line as shown, e.g. "batches 12  vertices 480".
    static std::string statisticsText(unsigned batches, unsigned vertices);
    // Null until the layer has shown once.
    eng::Label* getStatisticsLabel() const { return label_; }

    void update(float dt) override;
    void visit(eng::Renderer& renderer, const eng::AffineTransform& parentTransform) override;

    PhysicsDebugLayer();

private:
    void onKey(bool pressed);
    // The statistics line and its backing, once.
    void buildStatistics();

    b2World* world_ = nullptr;
    // Held so the world it owns (a play layer owns its world) lives as long as this draws it.
    eng::RefPtr<eng::Node> follow_;
    std::unique_ptr<GLESDebugDraw> debugDraw_;
    eng::LayerColor* backing_ = nullptr;
    eng::Label* label_ = nullptr;
    bool statisticsBuilt_ = false;
    unsigned shownBatches_ = ~0u;
    unsigned shownVertices_ = ~0u;
};
