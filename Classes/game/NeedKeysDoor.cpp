/*
 * Keeps a passage shut with a static body until a player brings the right key. init builds the
 * images and the body around one shifted centre. keyDoorUpdate then runs a small state machine: a
 * matching touch takes the key and sets status 2, and the following update calls destroyKeyDoor.
 * The body is thus removed from an update and not from a contact callback, where Box2D forbids
 * destroying bodies.
 */
#include "game/NeedKeysDoor.h"

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "game/DoorManager.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/GamePlayer.h"
#include "game/LevelObjects.h"
#include "game/NormalEffectFrame.h"

NeedKeysDoor* NeedKeysDoor::create(const eng::Vec2& position, const std::string& keyType,
                                   const std::string& direction) {
    return eng::createObject<NeedKeysDoor>(position, keyType, direction);
}

// Null doubles as the test for an unknown key kind in init, so a new kind needs only a line here.
const char* NeedKeysDoor::keyHoleImage(const std::string& keyType) {
    if (keyType == "gold") return "obstacle/goldKeyHole.png";
    if (keyType == "silver") return "obstacle/silverKeyHole.png";
    if (keyType == "copper") return "obstacle/copperKeyHole.png";
    return nullptr;
}

bool NeedKeysDoor::init(const eng::Vec2& position, const std::string& keyType, const std::string& direction) {
    if (!Node::init()) return false;
    const char* holeImage = keyHoleImage(keyType);
    if (!holeImage || !isDirection(direction)) {
        eng::log("NeedKeysDoor: no locked door of kind \"%s\" and direction \"%s\"", keyType.c_str(),
                 direction.c_str());
        return false;
    }
    GameLayer* layer = levelobjects::gameLayer();
    b2World* world = layer ? layer->getB2PhysicWorld() : nullptr;
    if (!world) {
        eng::log("NeedKeysDoor: no level world");
        return false;
    }
    status_ = 1;
    keyType_ = keyType;
    direction_ = direction;
    // The shifted point is stored because the node, the body and later the smoke must all share
    // it.
    position_ = position + eng::Vec2(-3.f, 0.f);
    setPosition(position_);

    bottom_ = eng::Sprite::create("obstacle/doorBottom.png");
    // An empty sprite stands in for an image that fails to load, so getKeyDoorRect can use bottom_
    // without a null test.
    if (!bottom_) bottom_ = eng::Sprite::create();
    hole_ = eng::Sprite::create(holeImage);
    if (!hole_) hole_ = eng::Sprite::create();
    const float turn = direction == "horizontal" ? 90.f : 0.f;
    bottom_->setRotation(turn);
    hole_->setRotation(turn);
    addChild(bottom_);
    addChild(hole_);

    const eng::Size size = bottom_->getContentSize();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.fixedRotation = true;
    def.position = gamephysics::toMetres(position_.x, position_.y);
    body_ = world->CreateBody(&def);
    // A vertical door is 12.5 pixels narrower than its image: a width of 40 gives a half width of
    // 13.75. A player stopped by the body therefore already overlaps the wider touch box.
    const float halfW = direction == "horizontal" ? size.width / 2.f : (size.width - 12.5f) / 2.f;
    const float halfH = direction == "horizontal" ? (size.height - 12.5f) / 2.f : size.height / 2.f;
    b2PolygonShape box;
    // An image too small for the 12.5-pixel inset would give a box without area.
    box.SetAsBox(std::max(halfW, 1.f) / gamephysics::kPixelsPerMetre,
                 std::max(halfH, 1.f) / gamephysics::kPixelsPerMetre);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 0.f;
    fixture.friction = 0.f;
    body_->CreateFixture(&fixture);
    return true;
}

// A 40 x 100 image on a door at (200, 300) gives x 180 to 220 and y 252.5 to 337.5.
eng::Rect NeedKeysDoor::getKeyDoorRect() const {
    const eng::Size size = bottom_->getContentSize();
    const eng::Vec2 p = getPosition();
    return {p.x - size.width / 2.f, p.y - (size.height - 5.f) / 2.f, size.width, size.height - 15.f};
}

void NeedKeysDoor::keyDoorUpdate() {
    switch (status_) {
        case 1: {
            const eng::Rect rect = getKeyDoorRect();
            for (GamePlayer* player : levelobjects::players()) {
                if (player->getStatus() != PLAYER_ALIVE || player->getPlayerKeyType() != keyType_) continue;
                if (!rect.intersectsRect(player->getPlayerImpactRect())) continue;
                player->destroyPlayerKey();
                status_ = 2;
            }
            break;
        }
        case 2:
            destroyKeyDoor();
            break;
        default:
            break;
    }
}

void NeedKeysDoor::destroyKeyDoor() {
    // Removal from the parent may drop the last reference, so this one keeps the door alive until
    // the function ends.
    eng::RefPtr<NeedKeysDoor> keep(this);
    Node* parent = getParent();
    if (parent) {
        // The smoke is added to the parent, not to the door, so that it outlives it.
        if (auto* smoke =
                NormalEffectFrame::create("effects/otherEffect/destroySmoke0.png", 7, 1, position_, nullptr))
            parent->addChild(smoke, 7);
    }
    status_ = 3;
    if (body_) {
        body_->GetWorld()->DestroyBody(body_);
        // Cleared so that getB2Body does not return a destroyed body and a second call cannot
        // destroy it twice.
        body_ = nullptr;
    }
    // The parent was read at the top, before removal detaches the door from it; under another kind
    // of parent this step is skipped.
    if (auto* manager = dynamic_cast<DoorManager*>(parent)) manager->removeKeyDoor(this);
    removeFromParentAndCleanup(true);
}
