/*
 * Slides a box along a straight rail by giving it one force per update. init puts a fixed anchor
 * and the box into the level's world and joins them with a limited prismatic joint. The flag set
 * through setObstacleMove then selects the force that checkObstacleMove applies, and syncSprite
 * copies the body's place to the image. Updates need a successful init, since body_ is used
 * without a test.
 */
#include "game/MoveableObstacle.h"

#include "engine/base/Log.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/LevelObjects.h"
#include "game/SlicedSprite.h"

using gamephysics::kPixelsPerMetre;

MoveableObstacle* MoveableObstacle::create(const std::vector<eng::ValueMap>& objects) {
    return eng::createObject<MoveableObstacle>(objects);
}

// The signs are to be read against the rail axes set in init. For pushLeft the axis is +x, so -500
// presses the box against translation 0, its starting place, and a released repeat block gets +10
// towards the far limit. For pushTop the axis is +y, so the holding +500 points at the far limit.
b2Vec2 MoveableObstacle::forceFor(const std::string& pressType, const std::string& pushDirection,
                                  bool moving) {
    if (!moving) {
        if (pushDirection == "pushLeft") return {-500.f, 0.f};
        if (pushDirection == "pushRight") return {500.f, 0.f};
        if (pushDirection == "pushTop") return {0.f, 500.f};
        if (pushDirection == "pushBottom") return {0.f, -500.f};
        return {0.f, 0.f};
    }
    const bool onceOrContinue = pressType == "once" || pressType == "continue";
    const bool repeat = pressType == "repeat";
    if (!onceOrContinue && !repeat) return {0.f, 0.f};
    if (pushDirection == "pushLeft") return {repeat ? 10.f : 1.f, 0.f};
    if (pushDirection == "pushRight") return {repeat ? -10.f : -1.f, 0.f};
    if (pushDirection == "pushTop") return {0.f, repeat ? 0.f : 9.f};
    if (pushDirection == "pushBottom") return {0.f, repeat ? 20.f : 11.f};
    return {0.f, 0.f};
}

bool MoveableObstacle::init(const std::vector<eng::ValueMap>& objects) {
    if (!Node::init() || objects.size() != 2) return false;
    GameLayer* layer = levelobjects::gameLayer();
    b2World* world = layer ? layer->getB2PhysicWorld() : nullptr;
    if (!world) {
        eng::log("MoveableObstacle: no level world");
        return false;
    }
    objects_ = objects;
    const eng::ValueMap& end = objects_[0];
    const eng::ValueMap& block = objects_[1];
    linkType_ = levelobjects::stringProperty(end, "linkType");
    pressType_ = levelobjects::stringProperty(end, "presType");
    pushDirection_ = levelobjects::stringProperty(end, "pushDirection");
    moving_ = false;

    const eng::Vec2 endPoint = levelobjects::objectPosition(end);
    const eng::Vec2 centre = levelobjects::objectPosition(block);
    const float width = float(eng::valueForKey(block, "width").asInt());
    const float height = float(eng::valueForKey(block, "height").asInt());

    b2BodyDef anchorDef;
    anchorDef.type = b2_staticBody;
    anchorDef.position = gamephysics::toMetres(endPoint.x, endPoint.y);
    anchor_ = world->CreateBody(&anchorDef);

    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = gamephysics::toMetres(centre.x, centre.y);
    body_ = world->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(width / 2.f / kPixelsPerMetre, height / 2.f / kPixelsPerMetre);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 0.f;
    fixture.friction = 0.f;
    body_->CreateFixture(&fixture);
    // A density of 0 adds no mass, so the mass that turns forces into motion is left to this call.
    gamephysics::giveDefaultMassIfMassless(body_);

    b2Vec2 axis(1.f, 0.f);
    if (pushDirection_ == "pushRight") axis.Set(-1.f, 0.f);
    if (pushDirection_ == "pushTop") axis.Set(0.f, 1.f);
    if (pushDirection_ == "pushBottom") axis.Set(0.f, -1.f);
    b2PrismaticJointDef rail;
    // Initialize takes the bodies as they stand for translation 0, so both must be in place first.
    // A pushLeft block at (200, 100) with its end point at (300, 100) may move 100 pixels to the
    // right, converted to metres for the limit.
    rail.Initialize(anchor_, body_, anchor_->GetWorldCenter(), axis);
    rail.enableLimit = true;
    rail.lowerTranslation = 0.f;
    rail.upperTranslation = (centre - endPoint).length() / kPixelsPerMetre;
    rail_ = static_cast<b2PrismaticJoint*>(world->CreateJoint(&rail));

    sprite_ =
        SlicedSprite::create(levelobjects::chapterImage("moveableBlock"), eng::Size(width, height), 14.f);
    if (sprite_) addChild(sprite_);
    syncSprite();
    return true;
}

void MoveableObstacle::moveableObstacleUpdate() {
    checkObstacleMove();
    syncSprite();
}

void MoveableObstacle::checkObstacleMove() {
    const b2Vec2 force = forceFor(pressType_, pushDirection_, moving_);
    // Box2D clears forces after a step by default, so the force is given again on each update; the
    // last argument wakes a sleeping box.
    body_->ApplyForce(force, body_->GetWorldCenter(), true);
}

void MoveableObstacle::syncSprite() {
    if (!sprite_) return;
    const b2Vec2 p = body_->GetPosition();
    sprite_->setPosition(p.x * kPixelsPerMetre, p.y * kPixelsPerMetre);
}
