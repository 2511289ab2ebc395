/*
 * A pickup that toggles reversed horizontal movement for the players touching it, then removes
 * itself. status_ carries the flow: 1 waits for a touch, 2 means touched, and 3 means removed. The
 * touch and the removal happen in two successive calls of moveReversedUpdate.
 */
#include "game/MoveReversed.h"

#include "engine/render/Sprite.h"
#include "game/GamePlayer.h"
#include "game/LevelObjects.h"
#include "game/NormalEffectFrame.h"
#include "game/ObstacleManager.h"

MoveReversed* MoveReversed::create(const eng::Vec2& position) {
    return eng::createObject<MoveReversed>(position);
}

bool MoveReversed::init(const eng::Vec2& position) {
    if (!Node::init()) return false;
    status_ = 1;
    setPosition(position);
    sprite_ = eng::Sprite::create("obstacle/reversedObstacle.png");
    if (!sprite_) sprite_ = eng::Sprite::create();
    addChild(sprite_);
    return true;
}

// The node's position is the centre: a 40 x 40 image at (300, 80) covers x 280 to 320 and y 60 to
// 100.
eng::Rect MoveReversed::getReversedRect() const {
    const eng::Size size = sprite_->getContentSize();
    const eng::Vec2 p = getPosition();
    return {p.x - size.width / 2.f, p.y - size.height / 2.f, size.width, size.height};
}

void MoveReversed::moveReversedUpdate() {
    if (status_ == 1) {
        const eng::Rect rect = getReversedRect();
        // The loop does not stop at the first hit, so players touching it in the same update are
        // each toggled, with one smoke apiece.
        for (GamePlayer* player : levelobjects::players()) {
            if (player->getStatus() != PLAYER_ALIVE || !rect.intersectsRect(player->getPlayerImpactRect()))
                continue;
            player->setPlayerReversedMoveForHorizontal();
            const bool reversed = player->getIsPlayerReversedMoveForHorizontal();
            // Applies the change to a movement already under way, which would otherwise keep its
            // old direction.
            if (player->getPlayerHorizontalStatus() == 1)
                player->setPlayerHorizontalDirection(reversed ? 1 : 0);
            if (player->getPlayerHorizontalStatus() == 2)
                player->setPlayerHorizontalDirection(reversed ? 0 : 1);
            status_ = 2;
            // The smoke hangs on the parent because this node is gone after the next update.
            if (Node* parent = getParent()) {
                if (auto* smoke = NormalEffectFrame::create("effects/otherEffect/destroySmoke0.png", 7, 1,
                                                            getPosition(), nullptr))
                    parent->addChild(smoke, 7);
            }
        }
        return;
    }
    if (status_ == 2) {
        // Holds a reference so that this object survives until the function ends, even when the
        // manager and the parent let go of it.
        eng::RefPtr<MoveReversed> keep(this);
        status_ = 3;
        // Comes before the removal, which clears the parent that getParent needs.
        if (auto* manager = dynamic_cast<ObstacleManager*>(getParent())) manager->removeReverser(this);
        removeFromParentAndCleanup(true);
    }
}
