/*
 * Slides a light sprite across a window sprite that serves as the clipping stencil, so the light
 * shows only within the window's shape. init() does it all: it loads both images, works out the
 * ends of the path and starts the actions, which end by removing the node.
 */
#include "Tools/ShaderProgramTest/ClippLight.h"

#include <cmath>

#include "engine/core/Actions.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/Sprite.h"

ClippLight* ClippLight::create(const std::string& windowImage, const std::string& lightImage, float duration,
                               float angle, bool forward) {
    return eng::createObject<ClippLight>(windowImage, lightImage, duration, angle, forward);
}

bool ClippLight::init(const std::string& windowImage, const std::string& lightImage, float duration,
                      float angle, bool forward) {
    if (!Node::init()) return false;
    window_ = eng::Sprite::create(windowImage);
    light_ = eng::Sprite::create(lightImage);
    if (!window_ || !light_) return false;

    clipping_ = eng::ClippingNode::create();
    clipping_->setInverted(false);
    // Makes the stencil follow the image's alpha, not its whole rectangle.
    clipping_->setAlphaThreshold(0.5f);
    addChild(clipping_);
    window_->setPosition(eng::Vec2::ZERO);
    clipping_->setStencil(window_);

    light_->setRotation(angle - 90.f);
    clipping_->addChild(light_);

    // The sweep runs through the window's middle along the angle: half its height long each way.
    float half = window_->getContentSize().height / 2.f;
    eng::Vec2 axis(0.f, half);
    eng::Vec2 v(-half * std::sin(angle), half * std::cos(angle));
    // The part of v along the vertical axis becomes the x offset d, and the rest the y offset f.
    // With half = 100, angle 0 gives d = 100, f = 0, a sweep from (-100, 0) to (100, 0) when
    // forward. An image of no height skips the division by zero.
    float d = half > 0.f ? std::fabs(v.dot(axis)) / axis.length() : 0.f;
    // Rounding can leave the difference just below zero, where sqrt would give NaN.
    float f = std::sqrt(std::max(0.f, v.lengthSquared() - d * d));
    start_ = forward ? eng::Vec2(-d, -f) : eng::Vec2(d, f);
    end_ = forward ? eng::Vec2(d, f) : eng::Vec2(-d, -f);

    light_->setPosition(start_);
    light_->runAction(
        eng::Sequence::create(eng::MoveTo::create(duration, end_), eng::FadeOut::create(0.1f),
                              eng::CallFunc::create([this] { removeFromParentAndCleanup(true); })));
    return true;
}
