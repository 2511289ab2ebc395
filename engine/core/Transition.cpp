/*
 * Plays a fade between two scenes by animating a coloured curtain above them. The curtain's action
 * sequence drives everything: cover, swap scenes, uncover, then ask the director to replace the
 * transition with the incoming scene. Neither scene is added as a child, so the transition
 * forwards drawing and lifecycle calls to them itself and releases its references to both.
 */
#include "engine/core/Transition.h"

#include <new>

#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"

namespace eng {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    return createObjectWith<TransitionFade>(
        [&](TransitionFade& object) { return object.initWithDuration(duration, scene, color); });
}

TransitionFade::~TransitionFade() {
    if (outScene_) outScene_->release();
    if (inScene_) inScene_->release();
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    if (!scene) {
        log("TransitionFade: no incoming scene");
        return false;
    }
    if (!Scene::init()) return false;
    duration_ = duration > 0.f ? duration : 0.f;
    inScene_ = scene;
    inScene_->retain();
    color_ = color;
    curtain_ = LayerColor::create(Color4B{color.r, color.g, color.b, 255});
    if (!curtain_) return false;
    curtain_->setOpacity(0);
    // The curtain is the transition's child, while the scenes are visited before Scene::visit(),
    // so it draws over either one.
    addChild(curtain_, 1000);
    return true;
}

void TransitionFade::onEnter() {
    Scene::onEnter();
    // The fade is driven by the curtain's actions: out to the colour, swap, back in.
    float half = duration_ * 0.5f;
    curtain_->runAction(Sequence::create(FadeIn::create(half),
                                         CallFunc::create([this] { switchToInScene(); }),
                                         FadeOut::create(half), CallFunc::create([this] { finish(); })));
}

// Takes the outgoing scene fully down before the incoming one enters. Clearing outScene_ after the
// release keeps onExit() and the destructor from releasing it again.
void TransitionFade::switchToInScene() {
    if (showingInScene_) return;
    showingInScene_ = true;
    if (outScene_) {
        outScene_->onExitTransitionDidStart();
        outScene_->onExit();
        outScene_->cleanup();
        outScene_->release();
        outScene_ = nullptr;
    }
    inScene_->onEnter();
}

void TransitionFade::finish() {
    // The director notices that the in scene already entered and only finishes its entry.
    Director::getInstance()->replaceScene(inScene_);
}

void TransitionFade::onExit() {
    Scene::onExit();
    if (outScene_) {
        // Still set only if the swap has not happened, meaning the transition was cut short during
        // the first half.
        if (outScene_->isRunning()) {
            outScene_->onExitTransitionDidStart();
            outScene_->onExit();
        }
        outScene_->cleanup();
        outScene_->release();
        outScene_ = nullptr;
    }
    // Replaced by something else before the fade finished: the in scene leaves too.
    Director* director = Director::getInstance();
    // After a normal finish the director's next scene is inScene_, which must stay running. Before
    // the swap it has not been entered here, so the isRunning() test skips it.
    if (inScene_->isRunning() && director->getNextScene() != inScene_) {
        inScene_->onExitTransitionDidStart();
        inScene_->onExit();
        inScene_->cleanup();
    }
}

void TransitionFade::cleanup() {
    Scene::cleanup();
}

void TransitionFade::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    // Shows one scene at a time: the outgoing one until the swap, the incoming one from then on.
    if (showingInScene_)
        inScene_->visit(renderer, parentTransform);
    else if (outScene_)
        outScene_->visit(renderer, parentTransform);
    Scene::visit(renderer, parentTransform);
}

}  // namespace eng
