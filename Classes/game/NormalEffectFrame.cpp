#include "game/NormalEffectFrame.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "game/GameLayer.h"
#include "game/LevelObjects.h"

NormalEffectFrame* NormalEffectFrame::create(const std::string& firstFrame, int frameCount, int loops,
                                             const eng::Vec2& position, std::function<void()> onFinished) {
    return eng::createObject<NormalEffectFrame>(firstFrame, frameCount, loops, position,
                                                std::move(onFinished));
}

bool NormalEffectFrame::init(const std::string& firstFrame, int frameCount, int loops,
                             const eng::Vec2& position, std::function<void()> onFinished) {
    if (!Node::init()) return false;
    frameCount_ = frameCount;
    onFinished_ = std::move(onFinished);
    setPosition(position);

    // Callers rely on the effect's length (the exit door uses a hidden one as a timer), so a
    // missing picture still gives an effect that lasts and finishes; the sprite is then empty.
    sprite_ = eng::Sprite::create(firstFrame);
    if (!sprite_) sprite_ = eng::Sprite::create();
    addChild(sprite_);

    eng::FiniteTimeAction* animation = nullptr;
    if (GameLayer* level = levelobjects::gameLayer()) {
        if (eng::Animation* frames = level->effectFrames(firstFrame, frameCount, loops))
            animation = eng::Animate::create(frames);
    } else {
        Global::createActionForFrameSprite(animation, firstFrame, frameCount, loops);
    }
    if (!animation) {
        eng::log("NormalEffectFrame: no frames for %s; the effect only waits", firstFrame.c_str());
        animation = eng::DelayTime::create(kFrameDelay * float(frameCount) * float(loops < 1 ? 1 : loops));
    }
    sprite_->runAction(eng::Sequence::create(animation, eng::CallFunc::create([this] { finish(); })));
    return true;
}

void NormalEffectFrame::finish() {
    // The completion may remove other nodes (the player that died); keep this one alive until
    // it has taken itself out.
    eng::RefPtr<NormalEffectFrame> keep(this);
    if (onFinished_) {
        auto done = std::move(onFinished_);
        onFinished_ = nullptr;
        done();
    }
    removeFromParentAndCleanup(true);
}
