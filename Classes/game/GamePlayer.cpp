/*
 * Runs one player character: a Box2D body that decides where it is, and sprites that follow it.
 * Controls and contacts mostly set flags, which PlayerUpdate turns into impulses, animation and
 * sprite positions once per frame, before the world step. The status goes from alive to dying to
 * gone; the dying update starts the smoke and destroys the body, and the node leaves its parent
 * when the smoke ends. From then on body_ is null, so code that can run late tests it first, while
 * the body sprite stays as the source of the last position.
 */
#include "game/GamePlayer.h"

#include <cmath>
#include <vector>

#include "core/Global.h"
#include "core/MySqilteObjec.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/NormalEffectFrame.h"
#include "game/PlayerManager.h"

using gamephysics::kPixelsPerMetre;

// Offsets are in level pixels from the body's centre. The two hands swap offsets when the player
// faces left.
const eng::Vec2 GamePlayer::kLeftHandOffset{-12.5f, 26.f};
const eng::Vec2 GamePlayer::kRightHandOffset{12.5f, 25.f};
const eng::Vec2 GamePlayer::kKeyOffset{0.f, 38.f};

namespace {

constexpr const char* kDieSound = "sound/effect/playerDie.ogg";
constexpr const char* kJumpSound = "sound/effect/playerJump.ogg";

// Frame files of an animation: the character before the first "." of path becomes 0 .. count-1.
// loops -1 plays forever. The hub's numbered-frame animation.
eng::Animate* playerAnimateForAni(const std::string& path, int count, int loops, float delay) {
    return Global::frameAnimation(path, count, loops, delay);
}

const char* keyImageFor(const std::string& type) {
    if (type == "gold") return "obstacle/goldKey.png";
    if (type == "silver") return "obstacle/silverKey.png";
    if (type == "copper") return "obstacle/copperKey.png";
    return nullptr;
}

}  // namespace

std::string GamePlayer::equippedCharacterName() {
    Global::SaveBracket save;
    return save->searchStringDataFromTable("playerVirtue", "name", "status", "equip");
}

// The result scales the body directly, while the picture is drawn at half of it: type 1 gives a
// body 120 pixels wide with the picture at full size, the default 60 pixels and half size.
float GamePlayer::scaleForSizeType(int sizeType) {
    switch (sizeType) {
        case 1:
            return 2.0f;
        case 3:
            return 1.5f;
        default:
            return 1.0f;
    }
}

GamePlayer* GamePlayer::create(const eng::Vec2& position, int sizeType, int worldMode, b2World* world,
                               const std::string& character) {
    return eng::createObject<GamePlayer>(position, sizeType, worldMode, world, character);
}

GamePlayer::~GamePlayer() = default;

bool GamePlayer::init(const eng::Vec2& position, int sizeType, int worldMode, b2World* world,
                      const std::string& equipped) {
    if (!Node::init()) return false;
    status_ = PLAYER_ALIVE;
    startPosition_ = position;
    sizeType_ = sizeType;
    scale_ = scaleForSizeType(sizeType);
    worldMode_ = worldMode;
    lastDirection_ = 1;
    keyType_ = "no";
    maxSpeed_ = worldMode == 0 ? kCaveMaxSpeed : kLevelMaxSpeed;
    walkImpulse_ = worldMode == 0 ? kCaveWalkImpulse : kLevelWalkImpulse;

    // In world mode 1 the play layer's world stands in for a missing one. This works while the
    // level is still being built, because the play layer registers itself and makes its world
    // before it creates its managers.
    if (!world && worldMode == 1 && Global::getInstance()->gameLayer)
        world = Global::getInstance()->gameLayer->getB2PhysicWorld();
    if (!world) {
        eng::log("GamePlayer: no physics world for world mode %d", worldMode);
        return false;
    }

    std::string character = equipped;
    if (character.empty()) {
        eng::log("GamePlayer: the save database names no equipped character; showing player0");
        character = kFallbackCharacter;
    }
    imageFolder_ = "player/" + character + "/";
    bodySprite_ = eng::Sprite::create(imageFolder_ + "stay0.png");
    // A missing picture ends the creation, since the other methods use bodySprite_ without testing
    // it.
    if (!bodySprite_) {
        eng::log("GamePlayer: no picture for the character in %s", imageFolder_.c_str());
        return false;
    }
    buildAnimations();
    // The body must exist before the gravity scale is set on it below.
    createBody(world);

    backHand_ = eng::Sprite::create(kHandImage);
    if (backHand_) {
        backHand_->setPosition(position + kRightHandOffset);
        addChild(backHand_, 0);
    }
    body_->SetGravityScale(kGravityScale);
    bodySprite_->setScale(scale_ / 2.f);
    bodySprite_->setPosition(position);
    addChild(bodySprite_, 0);
    frontHand_ = eng::Sprite::create(kHandImage);
    if (frontHand_) {
        frontHand_->setPosition(position + kLeftHandOffset);
        addChild(frontHand_, 12);
    }
    // The hands show only while a key is carried; setPlayerHaveKey and destroyPlayerKey switch
    // them.
    if (backHand_) backHand_->setVisible(false);
    if (frontHand_) frontHand_->setVisible(false);
    playerRunAction(0);
    setPlayerHorizontalDirection(1);
    return true;
}

void GamePlayer::buildAnimations() {
    eng::Sprite* sprite = bodySprite_;
    // The loop is held by a reference inside the callback, so it survives until the sequence
    // starts it, and can be started again each time the player returns to this animation.
    auto standOrWalk = [sprite](eng::Animate* frames) -> eng::Action* {
        // The frame loop never ends, so it cannot sit inside the sequence; the sequence
        // straightens the sprite and then starts it.
        eng::RefPtr<eng::Animate> loop(frames);
        return eng::Sequence::create(eng::RotateTo::create(0.01f, 0.f), eng::CallFunc::create([sprite, loop] {
                                         if (loop) sprite->runAction(loop.get());
                                     }));
    };
    animations_[0] = standOrWalk(playerAnimateForAni(imageFolder_ + "stay0.png", kStayFrames, -1, 0.1f));
    animations_[1] =
        standOrWalk(playerAnimateForAni(imageFolder_ + "walk0.png", kWalkFrames, -1, 1.f / 15.f));
    // Entries 2 and 3 are the clockwise and anticlockwise spins in the air. 9 degrees per 0.01 s
    // is a full turn in 0.4 s.
    animations_[2] = eng::RepeatForever::create(eng::RotateBy::create(0.01f, 9.f));
    animations_[3] = eng::RepeatForever::create(eng::RotateBy::create(0.01f, -9.f));
}

void GamePlayer::createBody(b2World* world) {
    const float s = scale_;
    b2BodyDef def;
    def.type = b2_dynamicBody;
    // The body stays upright, so its foot edge always faces down; the spin in the air turns the
    // sprite alone.
    def.fixedRotation = true;
    def.position = gamephysics::toMetres(startPosition_.x, startPosition_.y);
    body_ = world->CreateBody(&def);

    // At scale 1 the half size is 30 and the edges reach 22.2 to each side, just inside the
    // octagon's flat bottom, which ends at 22.5. The edges lie at 30 and the octagon stops at
    // 29.7, so floors and ceilings meet the edges first and a wall beside the player does not
    // count as ground.
    const float halfEdge = 30.f * s - 7.8f;
    const float half = 30.f * s;
    auto addEdge = [this](float y, float halfWidth, const char* role) {
        b2EdgeShape edge;
        edge.SetTwoSided(gamephysics::toMetres(-halfWidth, y), gamephysics::toMetres(halfWidth, y));
        b2FixtureDef fd;
        fd.shape = &edge;
        fd.density = 0.f;
        fd.restitution = 0.f;
        gamephysics::setFixtureRole(fd, role);
        body_->CreateFixture(&fd);
    };
    addEdge(-half, halfEdge, gamephysics::kContactPlayerBottom);
    addEdge(half, halfEdge, gamephysics::kContactPlayerTop);

    // The lower-left chamfer ends 2 pixels above the bottom line, the lower-right 3.5.
    const b2Vec2 octagon[8] = {
        gamephysics::toMetres(7.5f - half, 0.3f - half), gamephysics::toMetres(4.f - half, 2.f - half),
        gamephysics::toMetres(4.f - half, half - 3.5f),  gamephysics::toMetres(7.5f - half, half - 0.3f),
        gamephysics::toMetres(half - 7.5f, half - 0.3f), gamephysics::toMetres(half - 4.f, half - 3.5f),
        gamephysics::toMetres(half - 4.f, 3.5f - half),  gamephysics::toMetres(half - 7.5f, 0.3f - half),
    };
    b2PolygonShape shape;
    // Eight corners is the most a Box2D polygon takes by default, so a finer outline would need a
    // second fixture.
    shape.Set(octagon, 8);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = 0.f;
    // Without friction the sides do not cling to a wall the player is walking against.
    fd.friction = 0.f;
    fd.restitution = 0.f;
    gamephysics::setFixtureRole(fd, gamephysics::kAllPlayerBody);
    body_->CreateFixture(&fd);
    gamephysics::giveDefaultMassIfMassless(body_);
}

// ---------------------------------------------------------------- frame

void GamePlayer::PlayerUpdate() {
    // The order matters: speeds are set first, then the sprites take the body's place, then a
    // waiting portal move shifts the body, so the sprites show the new place one update later. A
    // player who dies in this pass is destroyed in the next one.
    switch (status_) {
        case PLAYER_ALIVE:
            playerMoveForHorizontal();
            playerMoveForVertical();
            dealPlayerJumpAndWalk();
            checkPlayerSpritePos();
            restPlayerBodyPostionFunc();
            checkPlayerExitBorder();
            break;
        case PLAYER_DYING:
            destroyPlayer();
            break;
        case PLAYER_GONE:
            break;
    }
}

void GamePlayer::playerMoveForHorizontal() {
    if (!body_) return;
    b2Vec2 v = body_->GetLinearVelocity();
    // Without input the sideways speed is cleared every frame, so the player stops at once and a
    // push from outside does not carry on.
    if (horizontalStatus_ == 0) {
        body_->SetLinearVelocity(b2Vec2(0.f, v.y));
        return;
    }
    // Status 1 is left and any other value but 0 is right; reversed controls swap the two.
    float sign = horizontalStatus_ == 1 ? -1.f : 1.f;
    if (reversed_) sign = -sign;
    body_->ApplyLinearImpulse(b2Vec2(sign * walkImpulse_, 0.f), body_->GetWorldCenter(), true);
    v = body_->GetLinearVelocity();
    // The clamp follows the input, not the current motion: holding left while pushed right at
    // speed turns the player round at once.
    if (std::fabs(v.x) > maxSpeed_) body_->SetLinearVelocity(b2Vec2(sign * maxSpeed_, v.y));
}

void GamePlayer::playerMoveForVertical() {
    if (!body_) return;
    // A held jump is tried every frame, so the player leaps again as soon as it lands.
    if (jumpHeld_) playerJumpFunc();
    b2Vec2 v = body_->GetLinearVelocity();
    // Only the rise is limited, not the fall. A portal's upward push comes later in the frame, so
    // it gets one world step before this limit sees it.
    if (v.y > kMaxUpwardSpeed) body_->SetLinearVelocity(b2Vec2(v.x, kMaxUpwardSpeed));
}

void GamePlayer::playerJumpFunc() {
    // With the head blocked the attempt gives no impulse but still uses up the on-ground flag,
    // which the ground contact must set again.
    if (onGround_ && !headContact_)
        body_->ApplyLinearImpulse(b2Vec2(0.f, kJumpImpulse), body_->GetWorldCenter(), true);
    // On-ground is only cleared by a jump attempt, so walking off a ledge keeps one jump.
    onGround_ = false;
}

void GamePlayer::dealPlayerJumpAndWalk() {
    if (onGround_) {
        playerRunAction(horizontalStatus_ == 0 ? 0 : 1);
        return;
    }
    // The spin follows the real movement: last input right turns clockwise, but with reversed
    // controls that input moves the player left and turns it the other way.
    const bool spinClockwise = (lastDirection_ == 1) != reversed_;
    playerRunAction(spinClockwise ? 2 : 3);
}

void GamePlayer::playerRunAction(int index) {
    // This is called every frame, so asking for the running animation must do nothing, or it would
    // restart at its first frame each time.
    if (index == animationIndex_ || index < 0 || index >= int(animations_.size())) return;
    // Stopping by sprite rather than by action is needed, because the frame loop is an action of
    // its own, started by the sequence.
    bodySprite_->stopAllActions();
    if (animations_[index]) bodySprite_->runAction(animations_[index].get());
    animationIndex_ = index;
}

void GamePlayer::checkPlayerSpritePos() {
    // Once the body is destroyed the sprite keeps its last place, and the hands and key stay with
    // it.
    if (body_) {
        const b2Vec2 p = body_->GetPosition();
        bodySprite_->setPosition(p.x * kPixelsPerMetre, p.y * kPixelsPerMetre);
    }
    const eng::Vec2 pos = bodySprite_->getPosition();
    if (backHand_) backHand_->setPosition(pos + (facingLeft_ ? kLeftHandOffset : kRightHandOffset));
    if (frontHand_) frontHand_->setPosition(pos + (facingLeft_ ? kRightHandOffset : kLeftHandOffset));
    if (keySprite_) {
        keySprite_->setPosition(pos + kKeyOffset);
        keySprite_->setFlippedX(bodySprite_->isFlippedX());
    }
}

void GamePlayer::moveBodyTo(const eng::Vec2& pixels) {
    // The old speed is dropped, so the player leaves a portal with no more than the push given
    // afterwards.
    body_->SetTransform(gamephysics::toMetres(pixels.x, pixels.y), 0.f);
    body_->SetLinearVelocity(b2Vec2(0.f, 0.f));
}

void GamePlayer::restPlayerBodyPostionFunc() {
    if (!repositionPending_) return;
    // The request is cleared first and so is used once; a direction that matches none of the four
    // texts moves nothing.
    repositionPending_ = false;
    if (!body_) return;
    const eng::Vec2 t = portalTarget_;
    // The body is set down beside the target, on the side of the push. For a target at (400, 300)
    // pushUp places it at (400, 335), and the impulse of 40 on a 1 kg body makes 40 m/s. Left and
    // right get no impulse.
    if (pushDirection_ == "pushUp") {
        moveBodyTo({t.x, t.y + 35.f});
        body_->ApplyLinearImpulse(b2Vec2(0.f, 40.f), body_->GetWorldCenter(), true);
    } else if (pushDirection_ == "pushDown") {
        moveBodyTo({t.x, t.y - 40.f});
        body_->ApplyLinearImpulse(b2Vec2(0.f, -5.f), body_->GetWorldCenter(), true);
    } else if (pushDirection_ == "pushLeft") {
        moveBodyTo({t.x - 50.f, t.y});
    } else if (pushDirection_ == "pushRight") {
        moveBodyTo({t.x + 50.f, t.y});
    }
}

void GamePlayer::checkPlayerExitBorder() {
    // The test uses the unscaled picture height: with a picture 120 high the player dies once its
    // centre is below -120, well out of sight at half size.
    if (bodySprite_->getPositionY() < -bodySprite_->getContentSize().height) {
        status_ = PLAYER_DYING;
        playEffect(kDieSound);
    }
}

// The move is only recorded, because Box2D forbids moving a body while the world steps, which is
// when contacts are reported. A second request before the next update replaces the first.
void GamePlayer::restPlayerBodyPostion(const eng::Vec2& target, const std::string& pushDirection) {
    portalTarget_ = target;
    pushDirection_ = pushDirection;
    repositionPending_ = true;
}

// ---------------------------------------------------------------- destruction

void GamePlayer::destroyPlayer() {
    setVisible(false);
    // The smoke goes to the parent because this node has just been hidden.
    Node* parent = getParent();
    if (auto* smoke = NormalEffectFrame::create(kDestroySmoke, kDestroySmokeFrames, 1,
                                                bodySprite_->getPosition(), [this] { removeAfterSmoke(); })) {
        if (parent)
            parent->addChild(smoke, 7);
        else
            addChild(smoke, 7);  // a player outside a manager still goes away after the smoke
    }
    // The gone status is set before the body is destroyed: DestroyBody reports the end of touching
    // contacts to the world's listener while body_ is still set. It also keeps later updates from
    // destroying the player twice.
    status_ = PLAYER_GONE;

    Node* levelLayer = nullptr;
    if (worldMode_ == 1 && Global::getInstance()->gameLayer)
        levelLayer = Global::getInstance()->gameLayer;
    else if (parent)
        levelLayer = parent->getParent();
    Global::shakeNode(levelLayer, eng::Vec2::ZERO, 3.f, 5, 0.01f);

    if (body_) {
        body_->GetWorld()->DestroyBody(body_);
        body_ = nullptr;
    }
}

void GamePlayer::removeAfterSmoke() {
    // The manager and the parent may hold the last references, so this one keeps the object alive
    // until the method returns.
    eng::RefPtr<GamePlayer> keep(this);
    if (auto* manager = dynamic_cast<PlayerManager*>(getParent())) manager->removePlayer(this);
    bodySprite_->stopAllActions();
    for (auto& a : animations_) a.reset();
    removeFromParentAndCleanup(true);
}

// ---------------------------------------------------------------- contacts

void GamePlayer::playerContactBottom(b2Body*) {
    if (!body_) return;
    // Clearing the vertical speed ends the fall on contact; the sideways speed is kept so that
    // landing does not break a walk.
    body_->SetLinearVelocity(b2Vec2(body_->GetLinearVelocity().x, 0.f));
    onGround_ = true;
    const float h = bodySprite_->getContentSize().height;
    // The puff sits at the feet as drawn. For a picture 120 high, type 0 is drawn at half size and
    // gets 120 / 2 / 2 = 30 pixels below the centre, type 1 gets 60.
    const float d = sizeType_ == 0 ? 2.f : 1.f;
    const eng::Vec2 at = bodySprite_->getPosition() + eng::Vec2(0.f, -h / 2.f / d);
    if (auto* puff = NormalEffectFrame::create(kDropSmoke, kDropSmokeFrames, 1, at, nullptr)) {
        puff->setScale(sizeType_ == 0 ? 0.5f : 1.0f);
        if (Node* parent = getParent()) parent->addChild(puff, 7);
    }
}

// Like every contact operation, these do nothing once the body is gone.
void GamePlayer::playerContactBottomStay(b2Body*) {
    if (!body_) return;
    // This gives the jump back when an attempt under a blocked head has used up the flag without
    // the player leaving the ground.
    onGround_ = true;
}

void GamePlayer::playerExitContactBottom(b2Body*) {
    if (!body_) return;
    // The sound belongs to the feet leaving the ground, so walking off a ledge plays it too. The
    // on-ground flag is left alone here.
    playEffect(kJumpSound);
}

void GamePlayer::playerContactUp() {
    if (!body_) return;
    const b2Vec2 v = body_->GetLinearVelocity();
    if (v.y != 0.f) body_->SetLinearVelocity(b2Vec2(v.x, 0.f));
    // While this is set, playerJumpFunc gives no impulse.
    headContact_ = true;
}

// There is no count: the first end of any head contact clears the flag.
void GamePlayer::playerExitContactUp() {
    if (!body_) return;
    headContact_ = false;
}

// ---------------------------------------------------------------- controls

void GamePlayer::setPlayerHorizontalStatus(int status) {
    horizontalStatus_ = status;
    // Status 0 leaves the last direction as it was, so a player who lets go in the air keeps
    // spinning the same way.
    if (status == 1) lastDirection_ = 0;
    if (status == 2) lastDirection_ = 1;
}

void GamePlayer::setPlayerHorizontalDirection(int direction) {
    facingLeft_ = direction == 0;
    bodySprite_->setFlippedX(facingLeft_);
}

// The status keeps the button pressed, and playerMoveForHorizontal applies the reversal. The
// facing is set at once, so it has to be reversed here: left with reversed controls faces right,
// the way the player will move.
void GamePlayer::pressLeft() {
    setPlayerHorizontalStatus(1);
    setPlayerHorizontalDirection(reversed_ ? 1 : 0);
}

void GamePlayer::pressRight() {
    setPlayerHorizontalStatus(2);
    setPlayerHorizontalDirection(reversed_ ? 0 : 1);
}

// ---------------------------------------------------------------- keys

void GamePlayer::setPlayerHaveKey(const std::string& type) {
    // The type is stored before the picture is looked up, so a key whose picture is missing still
    // counts as carried.
    keyType_ = type;
    if (backHand_) backHand_->setVisible(true);
    if (frontHand_) frontHand_->setVisible(true);
    if (keySprite_) return;
    const char* image = keyImageFor(type);
    if (!image) {
        eng::log("GamePlayer: no key picture for key type \"%s\"", type.c_str());
        return;
    }
    keySprite_ = eng::Sprite::create(image);
    if (!keySprite_) return;
    keySprite_->setPosition(bodySprite_->getPosition() + kKeyOffset);
    keySprite_->setFlippedX(bodySprite_->isFlippedX());
    addChild(keySprite_, 0);
}

void GamePlayer::destroyPlayerKey() {
    // The pointer is cleared with the sprite, since the frame update follows it while it is set
    // and the next key needs it null to get a picture.
    if (keySprite_) {
        keySprite_->removeFromParentAndCleanup(true);
        keySprite_ = nullptr;
    }
    if (backHand_) backHand_->setVisible(false);
    if (frontHand_) frontHand_->setVisible(false);
    keyType_ = "no";
}

// ---------------------------------------------------------------- read-outs

eng::Rect GamePlayer::getPlayerImpactRect() const {
    const eng::Vec2 p = bodySprite_->getPosition();
    const eng::Size size = bodySprite_->getContentSize();
    const float k = bodySprite_->getScale();
    // The rectangle follows the drawn size but is 5 pixels narrower on each side: a 120 x 120
    // picture at scale 0.5 gives 50 x 60.
    const float w = size.width * k - 10.f;
    const float h = size.height * k;
    return {p.x - w / 2.f, p.y - h / 2.f, w, h};
}

eng::Vec2 GamePlayer::getPixelPosition() const {
    // The body is ahead of the sprite between a world step and the next update, so it is asked
    // first; the sprite answers once the body is gone.
    if (body_) {
        const b2Vec2 p = body_->GetPosition();
        return {p.x * kPixelsPerMetre, p.y * kPixelsPerMetre};
    }
    return bodySprite_->getPosition();
}

void GamePlayer::playEffect(const char* file) const {
    if (Global::getInstance()->getIsSoubdEffectOpen())
        eng::AudioEngine::getInstance()->playEffect(file, 1.f, 0.f, 1.f);
}
