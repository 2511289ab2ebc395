/*
 * Drives a platform along a horizontal rail and keeps its picture on it. init builds a static
 * anchor, a dynamic box and the prismatic joint between them; each MoveObstacleUpdate then pushes
 * the box and copies its position to the sprite. Box2D owns the motion, so the sprite follows the
 * body and never the other way round.
 */
#include "game/MoveObstacle.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/LevelObjects.h"

using gamephysics::kPixelsPerMetre;

MoveObstacle* MoveObstacle::create(const eng::Vec2& position, const std::string& moveSpeed) {
    return eng::createObject<MoveObstacle>(position, moveSpeed);
}

bool MoveObstacle::init(const eng::Vec2& position, const std::string&) {
    if (!Node::init()) return false;
    GameLayer* layer = levelobjects::gameLayer();
    b2World* world = layer ? layer->getB2PhysicWorld() : nullptr;
    if (!world) {
        eng::log("MoveObstacle: no level world");
        return false;
    }
    position_ = position - eng::Vec2(0.f, kDropBelowPoint);
    speed_ = 1.f;
    period_ = kPeriod;
    counter_ = 0;
    sprite_ = eng::Sprite::create(levelobjects::chapterImage("moveObstacle"));
    if (!sprite_) sprite_ = eng::Sprite::create();
    sprite_->setPosition(position_);
    addChild(sprite_);
    size_ = sprite_->getContentSize();

    b2BodyDef anchorDef;
    anchorDef.type = b2_staticBody;
    anchorDef.position = gamephysics::toMetres(position_.x, position_.y);
    anchor_ = world->CreateBody(&anchorDef);

    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.fixedRotation = true;
    def.position = anchorDef.position;
    body_ = world->CreateBody(&def);
    b2PolygonShape box;
    // Sides below 2 pixels are raised to 2, because Box2D needs a box with area even when the
    // sprite has no image.
    box.SetAsBox(std::max(size_.width, 2.f) / 2.f / kPixelsPerMetre,
                 std::max(size_.height, 2.f) / 2.f / kPixelsPerMetre);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 0.f;
    fixture.friction = 0.f;
    body_->CreateFixture(&fixture);
    // Must follow CreateFixture: zero density gives the body no mass of its own, and the drive's
    // impulse needs one.
    gamephysics::giveDefaultMassIfMassless(body_);

    b2PrismaticJointDef rail;
    // The rail's axis is world x; the limits are equal on both sides, so the order of the two
    // bodies does not matter for them.
    rail.Initialize(body_, anchor_, anchor_->GetWorldCenter(), b2Vec2(1.f, 0.f));
    rail.enableLimit = true;
    rail.lowerTranslation = -kTrackHalfMetres;
    rail.upperTranslation = kTrackHalfMetres;
    rail.collideConnected = false;
    world->CreateJoint(&rail);
    return true;
}

void MoveObstacle::MoveObstacleUpdate() {
    obstacleMoveFunc();
    checkSpriteWithBodyPos();
}

void MoveObstacle::obstacleMoveFunc() {
    // The first 100 calls push right; call 101 flips the sign, stops the box and pushes left.
    if (counter_ >= period_) {
        speed_ = -speed_;
        counter_ = 0;
        body_->SetLinearVelocity(b2Vec2(0.f, 0.f));
    }
    body_->ApplyLinearImpulse(b2Vec2(speed_ / kPixelsPerMetre, 0.f), body_->GetWorldCenter(), false);
    float vx = body_->GetLinearVelocity().x;
    if (std::fabs(vx) > 10.f) vx = std::copysign(10.f, speed_);
    // Clearing the vertical speed keeps gravity from building up. A sleeping body ignored the
    // impulse and has zero velocity, and setting zero does not wake it.
    body_->SetLinearVelocity(b2Vec2(vx, 0.f));
    ++counter_;
}

void MoveObstacle::checkSpriteWithBodyPos() {
    const b2Vec2 p = body_->GetPosition();
    const eng::Vec2 at(p.x * kPixelsPerMetre, p.y * kPixelsPerMetre);
    if (sprite_->getPosition() != at) sprite_->setPosition(at);
}
