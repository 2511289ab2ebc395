/*
 * Places a spike image so that it stands on the given side's surface, and kills live players who
 * touch it. init turns and shifts the node once and stores the size as turned; getStingRect
 * derives the hit rectangle from those two on each call. The position passed in is thus not the
 * node's final position.
 */
#include "game/StingObstacle.h"

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "game/GamePlayer.h"
#include "game/LevelObjects.h"

StingObstacle* StingObstacle::create(const std::string& side, const eng::Vec2& position) {
    return eng::createObject<StingObstacle>(side, position);
}

bool StingObstacle::init(const std::string& side, const eng::Vec2& position) {
    if (!Node::init()) return false;
    if (!isSide(side)) {
        eng::log("StingObstacle: no side \"%s\"", side.c_str());
        return false;
    }
    status_ = 1;
    side_ = side;
    // Right is what remains after the other three, which holds only because isSide has already
    // refused any other word. The same goes for the last branch below, which is "top".
    sideKind_ = side == "bottom" ? Side::Bottom
                : side == "top"  ? Side::Top
                : side == "left" ? Side::Left
                                 : Side::Right;
    setPosition(position);
    sprite_ = eng::Sprite::create("obstacle/sting.png");
    if (!sprite_) sprite_ = eng::Sprite::create();
    addChild(sprite_);
    const eng::Size s0 = sprite_->getContentSize();
    size_ = s0;
    if (side == "bottom") {
        // The node's position is the image's centre, so half the height lifts the lower edge onto
        // the given point: an image 20 high placed at y 100 gets its centre at 110.
        setPositionY(getPositionY() + s0.height / 2.f);
    } else if (side == "left") {
        setRotation(90.f);
        setPosition(getPosition() + eng::Vec2(s0.width / 2.f, s0.height / 2.f));
        size_ = eng::Size(s0.height, s0.width);
    } else if (side == "right") {
        setRotation(270.f);
        setPosition(getPosition() + eng::Vec2(-s0.width / 2.f, -s0.height / 2.f));
        size_ = eng::Size(s0.height, s0.width);
    } else {
        setRotation(180.f);
        setPositionY(getPositionY() - s0.height / 2.f);
    }
    return true;
}

eng::Rect StingObstacle::getStingRect() const {
    const eng::Vec2 p = getPosition();
    const float w = size_.width;
    const float h = size_.height;
    switch (sideKind_) {
        case Side::Bottom:
            // The lower half of the image, 5 pixels in from each end: for a 40 x 20 image centred
            // on (100, 110), x 85 to 115 and y 100 to 110.
            return {p.x - w / 2.f + 5.f, p.y - h / 2.f, w - 10.f, h / 2.f};
        case Side::Top:
            return {p.x - w / 2.f - 5.f, p.y + h / 2.f, w - 10.f, h / 2.f};
        case Side::Left:
            return {p.x - w, p.y - 3.f * h / 4.f, w, h - 10.f};
        case Side::Right:
            break;
    }
    return {p.x, p.y - h / 4.f, w, h - 10.f};
}

void StingObstacle::stingObstacleUpdate(const std::vector<levelobjects::PlayerRect>& alive) {
    if (status_ != 1) return;
    const eng::Rect rect = getStingRect();
    for (const levelobjects::PlayerRect& p : alive) {
        GamePlayer* player = p.player;
        // The status is read again for each player, so one that has stopped being alive since the
        // list was made is passed over. There is no early exit: several players can die in one
        // update.
        if (player->getStatus() != PLAYER_ALIVE || !rect.intersectsRect(p.rect)) continue;
        player->setStatus(PLAYER_DYING);
        levelobjects::playEffect("sound/effect/playerDie.ogg");
    }
}
