// The lottery machine: eight character heads tumble as balls in a glass drum (Box2D, 32 pixels
// a metre); a draw costs 2000 coins, kicks the balls for 6 seconds while the lamps blink and
// the wheel turns, then drops the prize out of the hole and shows it (LotteryAward). The prize
// is a character the player did not own, every locked one equally likely.
//
// The prize is chosen and stored together with the coins it costs, in one save transaction,
// when the draw starts; the animation only reveals it. Leaving the machine at any moment loses
// nothing. Back is still refused while the drum is kicking, as the machine is busy.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"

namespace eng {
class Sprite;
}
class KeyFocus;
class TopUI;

class LotteryLayer : public eng::Layer, public b2ContactListener {
public:
    static constexpr int kBallCount = 8;
    static constexpr int kPrice = 2000;
    static constexpr float kDrawSeconds = 6.f;
    static constexpr float kLampStep = 0.7f;
    static constexpr float kPixelsPerMetre = 32.f;
    static constexpr const char* kBallRole = "playerBody";
    static constexpr const char* kKickerRole = "sensor";
    static constexpr const char* kLampOff = "menu/lotteryLight0.png";
    static constexpr const char* kLampOn = "menu/lotteryLight1.png";
    static constexpr const char* kAllOwnedToast = "角色已全部解锁~";

    enum class State { Idle, Drawing, Dropping, PrizeShown };

    static LotteryLayer* create() { return eng::createObject<LotteryLayer>(); }
    bool init() override;
    ~LotteryLayer() override;

    void setCloseCallback(std::function<void()> callback) { closeCallback_ = std::move(callback); }
    // Back: refused while the drum kicks; otherwise runs the close callback and goes.
    void closeLotteryLayer();
    // The top bar's head: the character selection takes the machine's place (and its close
    // callback).
    void changePlayerSelectFunc();
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    void update(float dt) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // --- for the owner, tests and the bench ---
    bool isRunning() const { return running_; }
    State getState() const { return state_; }
    const std::string& getPrizeName() const { return prizeName_; }
    const std::vector<std::string>& getBallNames() const { return ballNames_; }
    const std::vector<b2Body*>& getBalls() const { return balls_; }
    const std::vector<eng::Sprite*>& getBallSprites() const { return ballSprites_; }
    const std::array<std::string, 3>& getLampStates() const { return lampStates_; }
    eng::ui::Button* getDrawButton() const { return drawButton_; }
    eng::Sprite* getWheel() const { return wheel_; }
    b2World* getWorld() const { return world_.get(); }
    TopUI* getTopUI() const { return topUI_; }
    KeyFocus* getKeyFocus() const { return focus_; }

private:
    void initPhysicsWorld();
    void createStaticBorder();
    void createPlayerBody();
    void createMachineSprite();
    void createOtherRes();
    void lotteryActivity();
    void lotteryActivityLightAction();
    void lotteryClose();
    void createLotteryAwardSprite();
    void givePrize();
    void setLamp(int i, const char* state);
    void playEffect(const char* file) const;

    std::unique_ptr<b2World> world_;
    std::vector<b2Body*> balls_;
    std::vector<eng::Sprite*> ballSprites_;
    std::vector<std::string> ballNames_;
    bool running_ = false;
    State state_ = State::Idle;
    std::string prizeName_;
    std::string prizeImagePath_;
    eng::Node* machine_ = nullptr;
    std::array<eng::Sprite*, 3> lamps_{};
    std::array<std::string, 3> lampStates_{kLampOff, kLampOff, kLampOff};
    eng::Sprite* wheel_ = nullptr;
    eng::ui::Button* drawButton_ = nullptr;
    TopUI* topUI_ = nullptr;
    KeyFocus* focus_ = nullptr;
    std::function<void()> closeCallback_;
};
