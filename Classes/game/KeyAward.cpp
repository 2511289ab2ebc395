/*
 * Lets a player pick up a key by touching it, in two updates. The first keyUpdate() that finds a
 * suitable player passes the key's type to that player and sets status 2; the next call sees 2 and
 * replaces the node with a puff of smoke. The key's owner has to keep calling keyUpdate() for that
 * second step to happen.
 */
#include "game/KeyAward.h"

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "game/AwardManager.h"
#include "game/GamePlayer.h"
#include "game/LevelObjects.h"
#include "game/NormalEffectFrame.h"

KeyAward* KeyAward::create(const eng::Vec2& position, const std::string& type) {
    return eng::createObject<KeyAward>(position, type);
}

const char* KeyAward::imageForType(const std::string& type) {
    if (type == "gold") return "obstacle/goldKey.png";
    if (type == "silver") return "obstacle/silverKey.png";
    if (type == "copper") return "obstacle/copperKey.png";
    return nullptr;
}

bool KeyAward::init(const eng::Vec2& position, const std::string& type) {
    if (!Node::init()) return false;
    const char* image = imageForType(type);
    if (!image) {
        eng::log("KeyAward: no key of the kind \"%s\"", type.c_str());
        return false;
    }
    status_ = 1;
    type_ = type;
    setPosition(position);
    sprite_ = eng::Sprite::create(image);
    // An empty sprite stands in for a missing picture, because getKeyRect() and destroy() use
    // sprite_ without a null test.
    if (!sprite_) sprite_ = eng::Sprite::create();
    addChild(sprite_);
    return true;
}

eng::Rect KeyAward::getKeyRect() const {
    const eng::Size size = sprite_->getContentSize();
    const eng::Vec2 p = getPosition();
    // The position is the centre, the rectangle starts at a corner: a 40 x 60 image at (100, 200)
    // gives origin (80, 170).
    return {p.x - size.width / 2.f, p.y - size.height / 2.f, size.width, size.height};
}

void KeyAward::keyUpdate() {
    switch (status_) {
        case 1: {
            const eng::Rect rect = getKeyRect();
            for (GamePlayer* player : levelobjects::players()) {
                // status_ is tested again for each player, so when two touch the key in the same
                // update only the earlier one in the list gets it.
                if (player->getStatus() != PLAYER_ALIVE || status_ != 1) continue;
                if (!rect.intersectsRect(player->getPlayerImpactRect())) continue;
                if (player->getPlayerKeyType() != "no") continue;
                player->setPlayerHaveKey(type_);
                status_ = 2;
            }
            break;
        }
        case 2:
            destroy();
            break;
        default:
            break;
    }
}

void KeyAward::destroy() {
    // Leaving the manager and the parent can drop the last references, so this one keeps the
    // object alive until the function ends.
    eng::RefPtr<KeyAward> keep(this);
    Node* parent = getParent();
    if (parent) {
        // The smoke is added to the parent, not to the key, so that it stays after the key is
        // removed.
        if (auto* smoke = NormalEffectFrame::create("effects/otherEffect/destroySmoke0.png", 7, 1,
                                                    getPosition(), nullptr))
            parent->addChild(smoke, 7);
    }
    status_ = 3;
    if (auto* manager = dynamic_cast<AwardManager*>(parent)) manager->removeKey(this);
    sprite_->removeFromParentAndCleanup(true);
    removeFromParentAndCleanup(true);
}
