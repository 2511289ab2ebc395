/*
 * Builds a self-removing notice whose whole life is one action started in init.
 */
#include "menu/PromptNotEnoughStar.h"

#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"

bool PromptNotEnoughStar::init(std::function<void()> done) {
    if (!Node::init()) return false;
    done_ = std::move(done);
    setPosition(640.f, 360.f);
    eng::Sprite* notice = eng::Sprite::create("menu/notEnoughStar.jpg");
    if (!notice) return false;
    notice->setScale(0.01f);
    addChild(notice);
    // Both branches start together; the move ends at 2.5 s, the other at 0.2 + 3 = 3.2 s, so the
    // removal comes after both.
    notice->runAction(
        eng::Spawn::create(eng::MoveTo::create(2.5f, eng::Vec2(0.f, 100.f)),
                           eng::Sequence::create(eng::EaseBackInOut::create(eng::ScaleTo::create(0.2f, 1.f)),
                                                 eng::FadeOut::create(3.f), eng::CallFunc::create([this] {
                                                     // Called before the removal, which may free this
                                                     // node and done_ with it.
                                                     if (done_) done_();
                                                     removeFromParentAndCleanup(true);
                                                 }))));
    return true;
}
