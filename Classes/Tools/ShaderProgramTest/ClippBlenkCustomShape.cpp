/*
 * Covers the window with a black layer that an inverted clipping node cuts open where a round
 * stencil lies. init() builds the layer and a stencil circle of radius 1, and runBlenkAction then
 * places the circle and animates its scale, which is the hole's radius in pixels.
 */
#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"

#include <cmath>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"

namespace {
constexpr int kHoleVertices = 200;
}

ClippBlenkCustomShape* ClippBlenkCustomShape::create() {
    return eng::createObject<ClippBlenkCustomShape>();
}

bool ClippBlenkCustomShape::init() {
    if (!Node::init()) return false;
    clipping_ = eng::ClippingNode::create();
    // Inverted, the black is drawn outside the stencil and left out inside it; otherwise only a
    // black disc would show.
    clipping_->setInverted(true);
    addChild(clipping_);

    eng::Size win = eng::Director::getInstance()->getWinSize();
    black_ = eng::LayerColor::create(eng::Color4B{0, 0, 0, 255}, win.width, win.height);
    clipping_->addChild(black_);

    // A unit circle: the hole's scale is its radius in pixels. The colours only make the
    // stencil solid; nothing of it is seen.
    hole_ = eng::DrawNode::create();
    std::vector<eng::Vec2> circle;
    circle.reserve(kHoleVertices);
    for (int i = 0; i < kHoleVertices; ++i) {
        // Steps of 360 / 200 = 1.8 degrees: vertex 50 is at 90 degrees, (0, 1). The last vertex
        // does not repeat the first.
        float a = float(i) * 2.f * float(M_PI) / float(kHoleVertices);
        circle.emplace_back(std::cos(a), std::sin(a));
    }
    hole_->drawPolygon(circle.data(), kHoleVertices, eng::Color4F{1.f, 0.f, 0.f, 1.f}, 0.01f,
                       eng::Color4F{0.f, 0.f, 0.f, 1.f});
    hole_->setPosition(640.f, 200.f);
    clipping_->setStencil(hole_);
    clippOver_ = false;
    return true;
}

void ClippBlenkCustomShape::runBlenkAction(const eng::Vec2& centre, float startScale, float endScale,
                                           float duration, std::function<void()> done) {
    hole_->setPosition(centre);
    // Set before the action starts, because ScaleTo runs from the current scale: 0 to 800 opens
    // the hole, 800 to 0 closes it.
    hole_->setScale(startScale);
    hole_->runAction(eng::Sequence::create(eng::ScaleTo::create(duration, endScale),
                                           eng::CallFunc::create([this, done = std::move(done)] {
                                               // Set before done runs, so the callback already sees
                                               // the clip as over. It stays true until
                                               // setClippOver(false); a new run does not clear it.
                                               clippOver_ = true;
                                               if (done) done();
                                           })));
}
