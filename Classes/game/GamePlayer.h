// The character the user steers: a Box2D body with fixed rotation (two edge fixtures, bottom
// and top, and an octagon body), the equipped character's sprite, two hands that show while a
// key is carried, and the key itself above the head.
//
// The node stays at the origin; its sprites carry level-layer pixel positions. The player
// manager creates the players, updates them once per frame before the world step and turns the
// world's contacts into the contact operations below.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"

namespace eng {
class Action;
class Sprite;
}  // namespace eng

enum StatusEnum : int {
    PLAYER_ALIVE = 1,
    PLAYER_DYING = 2,  // destroyed by the next update
    PLAYER_GONE = 3,
};

class GamePlayer : public eng::Node {
public:
    static constexpr const char* kFallbackCharacter = "player0";
    // Every character's hands, and the smoke of a landing (4 frames) and of a death (7 frames).
    static constexpr const char* kHandImage = "player/player0/hand.png";
    static constexpr const char* kDropSmoke = "effects/playerEffect/dropSmoke0.png";
    static constexpr int kDropSmokeFrames = 4;
    static constexpr const char* kDestroySmoke = "effects/otherEffect/destroySmoke0.png";
    static constexpr int kDestroySmokeFrames = 7;
    // Frames of "player/<character>/stay%d.png" and "walk%d.png".
    static constexpr int kStayFrames = 4;
    static constexpr int kWalkFrames = 7;

    // The character the save database marks as equipped ("player12"); empty when it names none.
    static std::string equippedCharacterName();

    // worldMode 1: the level world (the hub's gameLayer); 0: the cave level-select world,
    // which its owner passes as `world` (a world given here is used in either mode).
    // `character` is equippedCharacterName(), read once by the manager for all its players;
    // empty shows the fallback character (one log line). Null when there is no world or the
    // character picture is missing (one log line).
    static GamePlayer* create(const eng::Vec2& position, int sizeType, int worldMode, b2World* world,
                              const std::string& character);
    bool init(const eng::Vec2& position, int sizeType, int worldMode, b2World* world,
              const std::string& character);
    ~GamePlayer() override;

    // Once per frame, before the world step.
    void PlayerUpdate();

    // --- contacts (from the player manager) ---
    void playerContactBottom(b2Body* other);
    void playerContactBottomStay(b2Body* other);
    void playerExitContactBottom(b2Body* other);
    void playerContactUp();
    void playerExitContactUp();

    // --- controls ---
    // 0 none, 1 the left control is held, 2 the right one.
    void setPlayerHorizontalStatus(int status);
    int getPlayerHorizontalStatus() const { return horizontalStatus_; }
    // 0 face left, 1 face right.
    void setPlayerHorizontalDirection(int direction);
    void setPlayerJumpStatus(bool held) { jumpHeld_ = held; }
    bool getIsPlayerReversedMoveForHorizontal() const { return reversed_; }
    // Toggles the reversed controls.
    void setPlayerReversedMoveForHorizontal() { reversed_ = !reversed_; }
    // The control pairs as the controls use them: press left / right, release either.
    void pressLeft();
    void pressRight();
    void releaseHorizontal() { setPlayerHorizontalStatus(0); }

    // --- keys ---
    void setPlayerHaveKey(const std::string& type);
    std::string getPlayerKeyType() const { return keyType_; }
    void destroyPlayerKey();

    StatusEnum getStatus() const { return status_; }
    void setStatus(StatusEnum status) { status_ = status; }
    b2Body* getB2Body() const { return body_; }

    // The rectangle level objects test against: the scaled sprite box, 10 pixels narrower.
    eng::Rect getPlayerImpactRect() const;

    // Teleport on the next update to `target` (pixels), pushed "pushUp", "pushDown",
    // "pushLeft" or "pushRight".
    void restPlayerBodyPostion(const eng::Vec2& target, const std::string& pushDirection);

    // --- read-outs for the level objects, the replay printer and tests ---
    eng::Sprite* getBodySprite() const { return bodySprite_; }
    eng::Sprite* getBackHandSprite() const { return backHand_; }
    eng::Sprite* getFrontHandSprite() const { return frontHand_; }
    eng::Sprite* getKeySprite() const { return keySprite_; }
    int getSizeType() const { return sizeType_; }
    float getSizeScale() const { return scale_; }
    int getWorldMode() const { return worldMode_; }
    bool isOnGround() const { return onGround_; }
    bool isJumpHeld() const { return jumpHeld_; }
    bool isHeadContact() const { return headContact_; }
    bool isFacingLeft() const { return facingLeft_; }
    int getLastHorizontalDirection() const { return lastDirection_; }
    int getCurrentAnimationIndex() const { return animationIndex_; }
    const std::string& getImageFolder() const { return imageFolder_; }
    bool isRepositionPending() const { return repositionPending_; }
    float getMaxHorizontalSpeed() const { return maxSpeed_; }
    float getWalkImpulse() const { return walkImpulse_; }
    // Position in pixels: the body's while it exists, else the body sprite's.
    eng::Vec2 getPixelPosition() const;

    // Tuning (metres, seconds, kilograms).
    static constexpr float kLevelMaxSpeed = 9.0f;
    static constexpr float kCaveMaxSpeed = 10.2f;
    static constexpr float kLevelWalkImpulse = 0.7f;
    static constexpr float kCaveWalkImpulse = 0.8f;
    static constexpr float kJumpImpulse = 18.0f;
    static constexpr float kMaxUpwardSpeed = 20.0f;
    static constexpr float kGravityScale = 8.0f;
    static const eng::Vec2 kLeftHandOffset;
    static const eng::Vec2 kRightHandOffset;
    static const eng::Vec2 kKeyOffset;

    // Scale of a spawn's size type: 0 → 1, 1 → 2, 3 → 1.5 (others are not valid spawns; 1).
    static float scaleForSizeType(int sizeType);

private:
    void createBody(b2World* world);
    void buildAnimations();
    void playerMoveForHorizontal();
    void playerMoveForVertical();
    void playerJumpFunc();
    void dealPlayerJumpAndWalk();
    void playerRunAction(int index);
    void checkPlayerSpritePos();
    void restPlayerBodyPostionFunc();
    void checkPlayerExitBorder();
    void destroyPlayer();
    void removeAfterSmoke();
    void moveBodyTo(const eng::Vec2& pixels);
    void playEffect(const char* file) const;

    b2Body* body_ = nullptr;
    eng::Sprite* bodySprite_ = nullptr;
    eng::Sprite* backHand_ = nullptr;
    eng::Sprite* frontHand_ = nullptr;
    eng::Sprite* keySprite_ = nullptr;
    eng::Vec2 startPosition_;
    eng::Vec2 portalTarget_;
    std::string pushDirection_;
    bool repositionPending_ = false;
    std::string keyType_ = "no";
    std::string imageFolder_;
    int horizontalStatus_ = 0;
    int lastDirection_ = 1;
    StatusEnum status_ = PLAYER_ALIVE;
    int sizeType_ = 0;
    float scale_ = 1.f;
    int worldMode_ = 1;
    int animationIndex_ = 0;
    std::array<eng::RefPtr<eng::Action>, 4> animations_;
    float maxSpeed_ = kLevelMaxSpeed;
    float walkImpulse_ = kLevelWalkImpulse;
    bool onGround_ = false;
    bool jumpHeld_ = false;
    bool headContact_ = false;
    bool reversed_ = false;
    bool facingLeft_ = false;
};
