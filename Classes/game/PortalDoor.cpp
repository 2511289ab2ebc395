/*
 * Builds a portal's pictures and static body, and passes players on to the other portal of its
 * pair. A contact on the trigger edge makes the partner, not this portal, reposition the player
 * and record it in its own arriving_ list. That list keeps the player from being sent straight
 * back, and portalUpdate clears an entry once the player's body is clear of the square. Partners
 * are found through the parent node, so a portal sends players only as a child of an
 * ObstacleManager.
 */
#include "game/PortalDoor.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/GamePlayer.h"
#include "game/LevelObjects.h"
#include "game/ObstacleManager.h"

PortalDoor* PortalDoor::create(const eng::Vec2& position, const std::string& pairKey,
                               const std::string& pushDirection) {
    return eng::createObject<PortalDoor>(position, pairKey, pushDirection);
}

bool PortalDoor::init(const eng::Vec2& position, const std::string& pairKey,
                      const std::string& pushDirection) {
    if (!Node::init()) return false;
    // This check and the world check come before anything is built, so a refused portal leaves no
    // body behind in the world.
    if (!isPushDirection(pushDirection)) {
        eng::log("PortalDoor: no push direction \"%s\"", pushDirection.c_str());
        return false;
    }
    GameLayer* layer = levelobjects::gameLayer();
    b2World* world = layer ? layer->getB2PhysicWorld() : nullptr;
    if (!world) {
        eng::log("PortalDoor: no level world");
        return false;
    }
    position_ = position;
    pairKey_ = pairKey;
    pushDirection_ = pushDirection;
    sprite_ = eng::Sprite::create("obstacle/portal.png");
    if (!sprite_) sprite_ = eng::Sprite::create();
    sprite_->setPosition(position);
    addChild(sprite_);
    frame_ = eng::Sprite::create(kFrameImage);
    if (frame_) {
        frame_->setPosition(position);
        frame_->setRotation(frameRotation(pushDirection));
        addChild(frame_);
    }
    // Must follow the frame, which carries the mark. pairMark_ starts at -1, so mark 0 counts as a
    // change and gets drawn.
    setPairMark(0);

    // The body stays at the world origin and its fixtures carry absolute level coordinates. The
    // portal's place is therefore position_, not the body's position.
    b2BodyDef def;
    def.type = b2_staticBody;
    body_ = world->CreateBody(&def);
    const float x = position.x, y = position.y, w = kSize, h = kSize;
    // Takes at most four corners, the size of v. Set builds the convex hull, so their winding does
    // not matter, and CreateFixture copies the shape, so a local one will do.
    auto plate = [this](std::initializer_list<eng::Vec2> corners) {
        b2Vec2 v[4];
        int n = 0;
        for (const eng::Vec2& c : corners) v[n++] = gamephysics::toMetres(c.x, c.y);
        b2PolygonShape shape;
        shape.Set(v, n);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 0.f;
        fixture.friction = 0.f;
        body_->CreateFixture(&fixture);
    };
    // Each of the four tests leaves out the plate on the open side, so three are built. For a
    // centre of (100, 100), the bottom plate spans x 71 to 129 and y 68 to 69.7, just outside the
    // square.
    if (pushDirection != "pushDown")
        plate({{x - w / 2 + 1, y - h / 2 - 2},
               {x - w / 2 + 1, y - h / 2 - 0.3f},
               {x + w / 2 - 1, y - h / 2 - 0.3f},
               {x + w / 2 - 1, y - h / 2 - 2}});
    if (pushDirection != "pushUp")
        plate({{x - w / 2 + 1, y + h / 2 + 3},
               {x - w / 2 + 1, y + h / 2 + 1.3f},
               {x + w / 2 - 1, y + h / 2 + 1.3f},
               {x + w / 2 - 1, y + h / 2 + 3}});
    // The side plates lie inside the square, unlike the top and bottom ones: for a centre of (100,
    // 100), this one spans x 128.3 to 130 and y 71 to 129.
    if (pushDirection != "pushRight")
        plate({{x + w / 2, y + h / 2 - 1},
               {x + w / 2 - 1.7f, y + h / 2 - 1},
               {x + w / 2 - 1.7f, y - h / 2 + 1},
               {x + w / 2, y - h / 2 + 1}});
    if (pushDirection != "pushLeft")
        plate({{x - w / 2, y + h / 2 - 1},
               {x - w / 2 + 1.7f, y + h / 2 - 1},
               {x - w / 2 + 1.7f, y - h / 2 + 1},
               {x - w / 2, y - h / 2 + 1}});

    // The trigger spans 50 of the 60 pixels across the opening. For a centre of (100, 100),
    // "pushUp" puts it at y 122, 8 pixels inside the rim, and "pushLeft" at x 70.2, only 0.2
    // inside. Using w for heights works because the portal is square.
    eng::Vec2 a, b;
    if (pushDirection == "pushDown") {
        a = {x - w / 2 + 5, y - w / 2 + 8};
        b = {x + w / 2 - 5, y - w / 2 + 8};
    } else if (pushDirection == "pushUp") {
        a = {x - w / 2 + 5, y + w / 2 - 8};
        b = {x + w / 2 - 5, y + w / 2 - 8};
    } else if (pushDirection == "pushLeft") {
        a = {x - w / 2 + 0.2f, y + w / 2 - 5};
        b = {x - w / 2 + 0.2f, y - w / 2 + 5};
    } else {
        a = {x + w / 2 - 0.2f, y + w / 2 - 5};
        b = {x + w / 2 - 0.2f, y - w / 2 + 5};
    }
    b2EdgeShape edge;
    // Two-sided, so a body meets the edge from either face.
    edge.SetTwoSided(gamephysics::toMetres(a.x, a.y), gamephysics::toMetres(b.x, b.y));
    b2FixtureDef trigger;
    trigger.shape = &edge;
    trigger.density = 0.f;
    trigger.friction = 0.f;
    // The role has to be in the definition before CreateFixture reads it. It is what tells the
    // trigger from the plates, which share the same body and have no role.
    gamephysics::setFixtureRole(trigger, gamephysics::kPortal);
    body_->CreateFixture(&trigger);
    return true;
}

float PortalDoor::frameRotation(const std::string& pushDirection) {
    if (pushDirection == "pushDown") return 90.f;
    if (pushDirection == "pushLeft") return 180.f;
    if (pushDirection == "pushUp") return 270.f;
    // Covers "pushRight", the way the picture is drawn, and would also cover an unknown direction.
    return 0.f;
}

std::string PortalDoor::markImage(int index) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
    // then 5, and 5 picks the last mark. An index of 7 gives 1.
    return "obstacle/portalMark" + std::to_string(((index % kPairMarks) + kPairMarks) % kPairMarks) + ".png";
}

void PortalDoor::setPairMark(int index) {
    const int mark = ((index % kPairMarks) + kPairMarks) % kPairMarks;
    if (mark == pairMark_ || !frame_) return;
    // Stored before the picture is loaded, so if the image is missing, asking for the same mark
    // again does not retry it.
    pairMark_ = mark;
    if (mark_) {
        mark_->removeFromParentAndCleanup(true);
        mark_ = nullptr;
    }
    mark_ = eng::Sprite::create(markImage(mark));
    if (!mark_) return;
    // In the socket in the middle of the back plate, which stands opposite the opening; the
    // marks look the same turned, so they turn with the frame.
    const eng::Size frame = frame_->getContentSize();
    mark_->setPosition(frame.width / 2.f - kMarkFromCentre, frame.height / 2.f);
    frame_->addChild(mark_);
}

// The first match in list order wins. With three portals A, B and C sharing a key, A leads to B,
// while B and C both lead to A.
PortalDoor* PortalDoor::getSameTypePortalDoor() const {
    auto* manager = dynamic_cast<ObstacleManager*>(getParent());
    if (!manager) return nullptr;
    for (PortalDoor* portal : manager->getPortalDoorVec())
        if (portal != this && portal->pairKey_ == pairKey_) return portal;
    return nullptr;
}

// Box2D does not promise which fixture comes first, so both orders are tried.
void PortalDoor::checkPhysicsImpactBegain(b2Contact* contact) {
    teleportFrom(contact->GetFixtureA(), contact->GetFixtureB());
    teleportFrom(contact->GetFixtureB(), contact->GetFixtureA());
}

void PortalDoor::teleportFrom(b2Fixture* trigger, b2Fixture* other) {
    // The body test matters because every portal sees every contact: by role alone, another
    // portal's trigger would match too.
    if (trigger->GetBody() != body_ || !gamephysics::fixtureHasRole(trigger, gamephysics::kPortal)) return;
    for (GamePlayer* player : levelobjects::players()) {
        if (player->getStatus() != PLAYER_ALIVE || player->getB2Body() != other->GetBody()) continue;
        // Coming out of this portal overlaps its trigger; only a new entry sends the player on.
        if (isArriving(player)) continue;
        // Without a partner nothing is sent, and the player simply meets a solid edge.
        if (PortalDoor* partner = getSameTypePortalDoor()) partner->pushPlayerUp(player);
    }
}

void PortalDoor::pushPlayerUp(GamePlayer* player) {
    // Runs on the receiving portal, so position_ and pushDirection_ are those of the exit. The
    // call comes from inside a contact callback, when Box2D does not allow a body to be moved, so
    // the move waits for the player's next update.
    player->restPlayerBodyPostion(position_, pushDirection_);
    // Recorded now, not after the move, because the body can touch this trigger as soon as it
    // lands. A player already listed is not added twice.
    if (!isArriving(player)) arriving_.push_back(player);
}

bool PortalDoor::isArriving(const GamePlayer* player) const {
    return std::find(arriving_.begin(), arriving_.end(), player) != arriving_.end();
}

void PortalDoor::portalUpdate() {
    if (arriving_.empty()) return;
    const std::vector<GamePlayer*> live = levelobjects::players();
    const eng::Rect square(position_.x - kSize / 2.f, position_.y - kSize / 2.f, kSize, kSize);
    arriving_.erase(std::remove_if(arriving_.begin(), arriving_.end(),
                                   [&](GamePlayer* p) {
                                       // This test has to come first: it compares pointers only,
                                       // and a player missing from the live list may already be
                                       // destroyed, so the calls below must not reach it.
                                       if (std::find(live.begin(), live.end(), p) == live.end()) return true;
                                       if (p->getStatus() != PLAYER_ALIVE) return true;
                                       // Still on its way here: the move happens on its next update.
                                       if (p->isRepositionPending()) return false;
                                       // The body, not the sprite: the sprite catches up a frame later.
                                       eng::Rect body = p->getPlayerImpactRect();
                                       const eng::Vec2 at = p->getPixelPosition();
                                       // Centres the rectangle on the body. With a portal at (100,
                                       // 100), a 40 x 40 body at (100, 135) covers y 115 to 155
                                       // and still overlaps the square, which ends at 130, so the
                                       // arrival is kept; at y 155 it starts at 135 and is
                                       // forgotten.
                                       body.origin =
                                           at - eng::Vec2(body.size.width / 2.f, body.size.height / 2.f);
                                       return !square.intersectsRect(body);
                                   }),
                    arriving_.end());
}
