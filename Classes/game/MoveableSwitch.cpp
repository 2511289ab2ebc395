/*
 * Lets a sliding plate work a group of blocks through a sensor. init collects the linked blocks,
 * then builds the trigger, the plate and the rail that joins the plate to a fixed anchor. Contacts
 * between plate and trigger set pressed_ and pass the same state to the blocks; the next update
 * turns it into a force on the plate and moves the images. The contact methods receive unrelated
 * contacts too and filter them by body.
 */
#include "game/MoveableSwitch.h"

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/LevelObjects.h"
#include "game/MoveableObstacle.h"
#include "game/MoveableObstacleManager.h"

using gamephysics::kPixelsPerMetre;

namespace {

// The plate starts this far from the trigger, but its half length of 0.625 leaves a gap of only
// 0.3125 between them. The switch is thus pressed after about a third of the travel and stays in
// touch up to the end, where the plate is centred on the trigger.
constexpr float kTrack = 0.9375f;  // metres the plate travels
constexpr float kHalfLong = 0.625f;
constexpr float kHalfShort = 0.3125f;

}  // namespace

MoveableSwitch* MoveableSwitch::create(const eng::Vec2& position, const std::string& pushDirection,
                                       const std::string& pressType, const std::string& linkType) {
    return eng::createObject<MoveableSwitch>(position, pushDirection, pressType, linkType);
}

bool MoveableSwitch::init(const eng::Vec2& position, const std::string& pushDirection,
                          const std::string& pressType, const std::string& linkType) {
    if (!Node::init()) return false;
    // Both this test and the world test come before any body is made, so a refused switch leaves
    // nothing behind in the world.
    if (!isPushDirection(pushDirection) || !isPressType(pressType)) {
        eng::log("MoveableSwitch: no switch pushed \"%s\" and pressed \"%s\"", pushDirection.c_str(),
                 pressType.c_str());
        return false;
    }
    GameLayer* layer = levelobjects::gameLayer();
    b2World* world = layer ? layer->getB2PhysicWorld() : nullptr;
    if (!world) {
        eng::log("MoveableSwitch: no level world");
        return false;
    }
    position_ = position;
    pushDirection_ = pushDirection;
    pressType_ = pressType;
    linkType_ = linkType;
    pressed_ = false;

    // The links are gathered once, so the block manager must already hold its blocks. The pointers
    // are not owned here. Without a manager or a match the list stays empty and the switch still
    // moves and lights.
    if (MoveableObstacleManager* blocks = layer->getMoveabaleObstacleMng())
        for (MoveableObstacle* block : blocks->getMoveObstacle())
            if (block->getLinkType() == linkType_ && block->getPressType() == pressType_)
                linked_.push_back(block);

    const bool sideways = pushDirection == "pushToLeft" || pushDirection == "pushToRight";
    const b2Vec2 at = gamephysics::toMetres(position.x, position.y);

    b2BodyDef triggerDef;
    triggerDef.type = b2_staticBody;
    triggerDef.position = at;
    trigger_ = world->CreateBody(&triggerDef);
    b2EdgeShape edge;
    if (sideways)
        edge.SetTwoSided(b2Vec2(0.f, -kHalfShort), b2Vec2(0.f, kHalfShort));
    else
        edge.SetTwoSided(b2Vec2(-kHalfShort, 0.f), b2Vec2(kHalfShort, 0.f));
    b2FixtureDef triggerFixture;
    triggerFixture.shape = &edge;
    // A sensor reports contacts without blocking, so the plate can slide across the trigger line.
    triggerFixture.isSensor = true;
    triggerFixture.friction = 0.f;
    gamephysics::setFixtureRole(triggerFixture, gamephysics::kMoveableSwitchTrigger);
    trigger_->CreateFixture(&triggerFixture);

    // This body gets no fixture: it touches nothing and serves only as the fixed end of the rail.
    b2BodyDef anchorDef;
    anchorDef.type = b2_staticBody;
    anchorDef.position = at;
    anchor_ = world->CreateBody(&anchorDef);

    b2Vec2 offset, half, axis;
    // The axis points from the resting plate to the trigger, opposite to the offset. For
    // pushToLeft the plate rests at x -0.9375 and moves along +x until it reaches 0.
    if (pushDirection == "pushToLeft") {
        offset.Set(-kTrack, 0.f), half.Set(kHalfLong, kHalfShort), axis.Set(1.f, 0.f);
    } else if (pushDirection == "pushToRight") {
        offset.Set(kTrack, 0.f), half.Set(kHalfLong, kHalfShort), axis.Set(-1.f, 0.f);
    } else if (pushDirection == "pushToTop") {
        offset.Set(0.f, kTrack), half.Set(kHalfShort, kHalfLong), axis.Set(0.f, -1.f);
    } else {
        offset.Set(0.f, -kTrack), half.Set(kHalfShort, kHalfLong), axis.Set(0.f, 1.f);
    }
    b2BodyDef plateDef;
    plateDef.type = b2_dynamicBody;
    plateDef.position = at + offset;
    plate_ = world->CreateBody(&plateDef);
    b2PolygonShape box;
    box.SetAsBox(half.x, half.y);
    b2FixtureDef plateFixture;
    plateFixture.shape = &box;
    plateFixture.density = 0.f;
    plateFixture.friction = 0.f;
    gamephysics::setFixtureRole(plateFixture, gamephysics::kMoveableSwitch);
    plate_->CreateFixture(&plateFixture);
    gamephysics::giveDefaultMassIfMassless(plate_);

    b2PrismaticJointDef rail;
    // The plate must already be at rest here, because its present place becomes translation 0, the
    // lower limit.
    rail.Initialize(anchor_, plate_, anchor_->GetWorldCenter(), axis);
    rail.enableLimit = true;
    rail.lowerTranslation = 0.f;
    rail.upperTranslation = kTrack;
    world->CreateJoint(&rail);

    // The rail runs from the plate's far end at rest to the trigger's far side; it lies along
    // x in the image and is turned for the vertical switches.
    const float turn = sideways ? 0.f : 90.f;
    const eng::Vec2 restCentre(position.x + offset.x * kPixelsPerMetre,
                               position.y + offset.y * kPixelsPerMetre);
    rail_ = eng::Sprite::create("obstacle/switchRail.png");
    if (rail_) {
        rail_->setPosition(position + (restCentre - position) * 0.5f);
        rail_->setRotation(turn);
        addChild(rail_, 0);
    }
    lamp_ = eng::Sprite::create("obstacle/switchLamp.png");
    if (lamp_) {
        lamp_->setPosition(position);
        addChild(lamp_, 1);
    }
    plateSprite_ = eng::Sprite::create("obstacle/switchPlate.png");
    if (plateSprite_) {
        plateSprite_->setRotation(turn);
        addChild(plateSprite_, 2);
    }
    syncSprites();
    return true;
}

void MoveableSwitch::moveableSwitchUpdate() {
    addContinuesForce();
    syncSprites();
}

// A springing plate is pushed towards its rest all the time. A "once" plate is pushed back only
// until it is pressed, and then left where it is. For pushToBottom, "once" works differently: no
// force before the press, then 15 upwards, which holds the plate against the trigger.
void MoveableSwitch::addContinuesForce() {
    b2Vec2 force(0.f, 0.f);
    const bool springs = pressType_ == "continue" || pressType_ == "repeat";
    if (pushDirection_ == "pushToLeft") {
        if (springs || !pressed_) force.Set(-5.f, 0.f);
    } else if (pushDirection_ == "pushToRight") {
        if (springs || !pressed_) force.Set(5.f, 0.f);
    } else if (pushDirection_ == "pushToTop") {
        if (springs || !pressed_) force.Set(0.f, 15.f);
    } else {
        if (springs)
            force.Set(0.f, -0.5f);
        else if (pressed_)
            force.Set(0.f, 15.f);
    }
    plate_->ApplyForce(force, plate_->GetWorldCenter(), true);
}

// Box2D may report the two fixtures in either order, so both are tried.
bool MoveableSwitch::concernsThisSwitch(b2Contact* contact) const {
    const b2Body* a = contact->GetFixtureA()->GetBody();
    const b2Body* b = contact->GetFixtureB()->GetBody();
    return (a == trigger_ && b == plate_) || (a == plate_ && b == trigger_);
}

// Only flags change here, which is allowed inside a contact callback, while the world is locked.
// The forces follow on the next updates of the switch and the blocks.
void MoveableSwitch::dealSwitchUse(bool pressed) {
    pressed_ = pressed;
    for (MoveableObstacle* block : linked_) block->setObstacleMove(pressed);
}

void MoveableSwitch::physicsContactBegain(b2Contact* contact) {
    if (concernsThisSwitch(contact)) dealSwitchUse(true);
}

void MoveableSwitch::physicsContactEnded(b2Contact* contact) {
    if (concernsThisSwitch(contact)) dealSwitchUse(false);
}

// Setting the state again matters when two "continue" switches share a block: if one is let go and
// stops the block, the other, still in contact, releases it again.
void MoveableSwitch::physicsContactStay(b2Contact* contact) {
    if (pressType_ == "continue" && concernsThisSwitch(contact)) dealSwitchUse(true);
}

void MoveableSwitch::syncSprites() {
    if (plateSprite_) {
        const b2Vec2 p = plate_->GetPosition();
        plateSprite_->setPosition(p.x * kPixelsPerMetre, p.y * kPixelsPerMetre);
    }
    if (lamp_) lamp_->setColor(pressed_ ? eng::Color3B{255, 255, 255} : eng::Color3B{110, 110, 110});
}
