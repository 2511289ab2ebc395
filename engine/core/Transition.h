// Scene transitions. A transition is itself a scene: the director runs it, and when it ends it
// replaces itself with the incoming scene.
#pragma once

#include "engine/core/Scene.h"

namespace eng {

// The outgoing scene fades to the colour over half the duration, then the incoming scene
// fades in from it.
class TransitionFade : public Scene {
public:
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color = Color3B::BLACK);
    ~TransitionFade() override;
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);
    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;
    void cleanup() override;
    Scene* getInScene() const { return inScene_; }

private:
    friend class Director;  // hands over the outgoing scene when the transition starts
    void switchToInScene();
    void finish();
    float duration_ = 0.f;
    Scene* inScene_ = nullptr;
    Scene* outScene_ = nullptr;
    Color3B color_;
    LayerColor* curtain_ = nullptr;
    bool showingInScene_ = false;
};

}  // namespace eng
