/*
 * Takes a star in two updates: the first in which a live player's rectangle meets it only moves
 * the status from 1 to 2, and the next one counts it, shows the burst and removes the node.
 * Whoever calls starUpdate must therefore keep calling it after the touch, or the star is never
 * counted.
 */
#include "game/StarAward.h"

#include "core/Global.h"
#include "engine/core/Actions.h"
#include "engine/render/Sprite.h"
#include "engine/render/particle/ParticleSystem.h"
#include "game/AwardManager.h"
#include "game/GamePlayer.h"
#include "game/LevelObjects.h"

StarAward* StarAward::create() {
    return eng::createObject<StarAward>();
}

bool StarAward::init() {
    if (!Node::init()) return false;
    status_ = 1;
    sprite_ = eng::Sprite::create("obstacle/star0.png");
    // An empty sprite stands in for a missing image, so getStarRect and destroyStar can use
    // sprite_ without a null test.
    if (!sprite_) sprite_ = eng::Sprite::create();
    addChild(sprite_);
    runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::MoveBy::create(1.f, eng::Vec2(0.f, -5.f)), eng::MoveBy::create(1.f, eng::Vec2(0.f, 5.f)))));
    return true;
}

eng::Rect StarAward::getStarRect() const {
    const eng::Size size = sprite_->getContentSize();
    const eng::Vec2 p = getPosition();
    return {p.x - size.width / 2.f, p.y - size.height / 2.f, size.width, size.height};
}

void StarAward::starUpdate(const std::vector<levelobjects::PlayerRect>& alive) {
    switch (status_) {
        case 1: {
            const eng::Rect rect = getStarRect();
            // The loop runs on after a hit: two players touching at once both set 2, and the star
            // still counts once.
            for (const levelobjects::PlayerRect& p : alive)
                if (p.player->getStatus() == PLAYER_ALIVE && rect.intersectsRect(p.rect)) status_ = 2;
            break;
        }
        case 2:
            destroyStar();
            break;
        default:
            break;
    }
}

void StarAward::destroyStar() {
    // Holds a reference until the function ends, because the removals below may drop the others
    // while members are still in use.
    eng::RefPtr<StarAward> keep(this);
    Global::getInstance()->passStarNum += 1;
    Node* parent = getParent();
    // The burst stays where it is: the effect file decides how long it shows.
    if (parent) {
        if (auto* burst = eng::ParticleSystem::create("effects/particle/eatStar.plist")) {
            burst->setPosition(getPosition());
            parent->addChild(burst, 7);
        }
    }
    levelobjects::playEffect("sound/effect/eatStar.ogg");
    status_ = 3;
    if (auto* manager = dynamic_cast<AwardManager*>(parent)) manager->removeStar(this);
    sprite_->removeFromParentAndCleanup(true);
    removeFromParentAndCleanup(true);
}
