/*
 * Each exit door holds two counts that start equal: one falls when a player touches the door and
 * feeds the plaque, the other falls when that entry's timer ends. A frame's player rectangles are
 * tested against the lower door area, and a player who meets it is marked as dying, which leaves
 * the removal to the player's own update. Both door rectangles are worked out from the node
 * position, which init moves to the picture's centre.
 */
#include "game/DoorObject.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "game/GamePlayer.h"
#include "game/LevelObjects.h"
#include "game/NormalEffectFrame.h"

DoorObject* DoorObject::create(const std::string& enter, const eng::Vec2& position) {
    return eng::createObject<DoorObject>(enter, position);
}

int DoorObject::enterCount(const std::string& enter) {
    // Only the first character is read, so "12" gives 1.
    if (enter.empty() || enter[0] < '0' || enter[0] > '9') return -1;
    return enter[0] - '0';
}

bool DoorObject::init(const std::string& enter, const eng::Vec2& position) {
    if (!Node::init()) return false;
    const int count = enterCount(enter);
    if (count < 0) {
        eng::log("DoorObject: \"enter\" \"%s\" does not start with a digit", enter.c_str());
        return false;
    }
    remaining_ = pending_ = count;
    setPosition(position);
    sprite_ = eng::Sprite::create("obstacle/door.png");
    if (!sprite_) sprite_ = eng::Sprite::create();
    addChild(sprite_);
    // The node moves up from the bottom edge to the picture's centre: with a picture 200 high and
    // y 100 it sits at 200, and getDoorRect then starts at 100 again and is 105 high.
    setPositionY(getPositionY() + sprite_->getContentSize().height / 2.f);
    label_ = eng::LabelAtlas::create("0", "number/number0.png", 14, 16, '0');
    if (label_) {
        label_->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        label_->setPosition(0.f, 30.f);
        addChild(label_);
    }
    showCount();
    return true;
}

void DoorObject::showCount() {
    if (label_) label_->setString(std::to_string(remaining_));
}

eng::Rect DoorObject::getDoorRect() const {
    const eng::Size size = sprite_->getContentSize();
    const eng::Vec2 p = getPosition();
    return {p.x - size.width / 2.f + 25.f, p.y - size.height / 2.f, size.width - 50.f, size.height - 95.f};
}

eng::Rect DoorObject::getImageRect() const {
    const eng::Size size = sprite_->getContentSize();
    const eng::Vec2 p = getPosition();
    return {p.x - size.width / 2.f, p.y - size.height / 2.f, size.width, size.height};
}

void DoorObject::doorUpdate(const std::vector<levelobjects::PlayerRect>& alive) {
    const eng::Rect rect = getDoorRect();
    for (const levelobjects::PlayerRect& p : alive) {
        GamePlayer* player = p.player;
        // The status is read again here because the list was built before the doors ran: a player
        // taken by another door this frame is already dying and must not count twice.
        if (player->getStatus() != PLAYER_ALIVE || !rect.intersectsRect(p.rect)) continue;
        // A hidden effect of 7/15 s times the entry: the win waits for the last one.
        eng::RefPtr<DoorObject> self(this);
        // The callback holds a reference, so the door is still there when the timer ends.
        auto* timer = NormalEffectFrame::create("effects/otherEffect/destroySmoke0.png", 7, 1, getPosition(),
                                                [self] { self->pending_ = std::max(0, self->pending_ - 1); });
        if (timer) {
            timer->setVisible(false);
            if (Node* parent = getParent())
                parent->addChild(timer, 7);
            else
                addChild(timer, 7);
        } else {
            // Without the effect no callback comes, so the entry finishes at once; otherwise the
            // win would wait forever.
            pending_ = std::max(0, pending_ - 1);
        }
        levelobjects::playEffect("sound/effect/playerEnterDoor.ogg");
        remaining_ = std::max(0, remaining_ - 1);
        showCount();
        player->setStatus(PLAYER_DYING);
    }
}
