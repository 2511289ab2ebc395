/*
 * Simulates a drum of tumbling balls with Box2D and runs a paid draw on top of it. init() builds
 * the world, the bodies and the sprites, and update() copies the bodies to the sprites and then
 * steps the world. A tap on the draw button goes through lotteryActivity(), which pays and picks
 * first and then starts timers; these lead to lotteryClose(), createLotteryAwardSprite() and at
 * last givePrize(). state_ decides whether a new draw may start, while running_ turns on the kicks
 * in PreSolve() and makes closeLotteryLayer() refuse.
 */
#include "menu/LotteryLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Global.h"
#include "core/KeyFocus.h"
#include "core/MyJniClass.h"
#include "core/PanelSupport.h"
#include "economy/CharacterLedger.h"
#include "economy/TopUI.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Actions.h"
#include "engine/input/EventListener.h"
#include "engine/render/LabelAtlas.h"
#include "engine/render/Sprite.h"
#include "menu/LotteryAward.h"
#include "menu/PlayerSelect.h"

namespace {

constexpr float kDrumRadius = 145.f;  // pixels
// createStaticBorder() places a vertex every 1.8 degrees, and 200 * 1.8 = 360 closes the circle,
// so this count and that step must change together.
constexpr int kDrumVertices = 200;
constexpr float kBallRadius = 22.f;   // pixels
// A ball has a radius of 22 / 32 = 0.6875 m and a density of 0.1, so about 0.148 kg; one kick adds
// roughly 40 m/s.
constexpr float kKickImpulse = 6.f;   // N·s, straight up
constexpr float kShakeForce = 100.f;  // N, straight down, once at the start of a draw
constexpr int kIterations = 15;
constexpr const char* kDrawTimer = "lotteryClose";
constexpr const char* kLampTimer = "lotteryLamps";
constexpr const char* kPrizeTimer = "lotteryPrizeWaits";

// Fixtures carry their role as the address of a constant string. The drum's fixture sets none, so
// this gives null for it.
const char* role(b2Fixture* fixture) {
    return reinterpret_cast<const char*>(fixture->GetUserData().pointer);
}

// Compares the text, not the address, and tests for null first because strcmp must not be given a
// null pointer.
bool hasRole(b2Fixture* fixture, const char* wanted) {
    const char* r = role(fixture);
    return r && std::strcmp(r, wanted) == 0;
}

// Turns pixels into Box2D metres: (640, 400) becomes (20, 12.5), the centre of the drum.
b2Vec2 metres(float x, float y) {
    return {x / LotteryLayer::kPixelsPerMetre, y / LotteryLayer::kPixelsPerMetre};
}

}  // namespace

// The world must exist before the border and the balls, which create bodies in it. The balls are
// added before the machine, so at equal z the machine is drawn over them. Missing pictures are
// tolerated, but without a draw button init() fails.
bool LotteryLayer::init() {
    if (!eng::Layer::init()) return false;
    panel::swallowTouches(this);
    running_ = false;

    addChild(eng::LayerColor::create(eng::Color4B{0, 0, 0, 100}));
    initPhysicsWorld();
    createStaticBorder();
    createPlayerBody();
    createMachineSprite();
    createOtherRes();
    if (!drawButton_) return false;
    scheduleUpdate();
    return true;
}

// The world holds a plain pointer to this layer as its listener, so it is detached while the layer
// is still whole; world_ itself is freed after this body has run. It is null if init() failed
// before building it.
LotteryLayer::~LotteryLayer() {
    // Bodies go with the world; nothing else holds them.
    if (world_) world_->SetContactListener(nullptr);
}

void LotteryLayer::initPhysicsWorld() {
    world_ = std::make_unique<b2World>(b2Vec2(0.f, -10.f));
    world_->SetAllowSleeping(true);
    world_->SetContinuousPhysics(true);
    world_->SetContactListener(this);
}

// Both bodies keep the default static type, so they take part in collisions but never move.
// CreateFixture copies the shape, which is why local shapes are enough.
void LotteryLayer::createStaticBorder() {
    b2BodyDef drumDef;
    drumDef.position.Set(20.f, 12.5f);
    b2Body* drum = world_->CreateBody(&drumDef);
    std::vector<b2Vec2> vertices;
    for (int i = 0; i < kDrumVertices; ++i) {
        const double angle = 1.8 * i * M_PI / 180.0;
        vertices.push_back(metres(static_cast<float>(kDrumRadius * std::cos(angle)),
                                  static_cast<float>(kDrumRadius * std::sin(angle))));
    }
    // Box2D 2.4 chains collide on one side only, the right-hand side of each edge: wound
    // clockwise, that side faces the inside of the drum, where the balls are.
    std::reverse(vertices.begin(), vertices.end());
    b2ChainShape chain;
    // CreateLoop joins the last vertex to the first by itself, so the list ends at 358.2 degrees
    // and does not repeat the first point.
    chain.CreateLoop(vertices.data(), static_cast<int32>(vertices.size()));
    b2FixtureDef drumFixture;
    drumFixture.shape = &chain;
    drumFixture.friction = 0.1f;
    drumFixture.restitution = 0.1f;
    drumFixture.density = 0.f;
    drum->CreateFixture(&drumFixture);

    b2BodyDef kickerDef;
    // The centre lies at 12.5 + (5 - 145) / 32 = 8.125 m, or 260 pixels. The box is 10 pixels
    // high, so its underside at 255 touches the lowest point of the drum.
    kickerDef.position.Set(20.f, 12.5f + (5.f - kDrumRadius) / kPixelsPerMetre);
    b2Body* kicker = world_->CreateBody(&kickerDef);
    b2PolygonShape box;
    // SetAsBox takes half sizes: the kicker is 100 by 10 pixels.
    box.SetAsBox(50.f / kPixelsPerMetre, 5.f / kPixelsPerMetre);
    b2FixtureDef kickerFixture;
    kickerFixture.shape = &box;
    kickerFixture.friction = 0.1f;
    kickerFixture.restitution = 0.1f;
    kickerFixture.density = 0.f;
    kickerFixture.userData.pointer = reinterpret_cast<uintptr_t>(kKickerRole);
    kicker->CreateFixture(&kickerFixture);
}

void LotteryLayer::createPlayerBody() {
    const std::vector<CharacterLedger::Character> characters = CharacterLedger::load(*Global::getInstance());
    auto used = [&](const std::string& name) {
        return std::find(ballNames_.begin(), ballNames_.end(), name) != ballNames_.end();
    };
    // balls_, ballNames_ and ballSprites_ grow together, and the same index means the same ball in
    // all three.
    for (int i = 0; i < kBallCount; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.gravityScale = 3.f;
        // Non-negative random numbers give x from 570 to 639 and y from 330 to 429. The farthest
        // corner is about 99 pixels from the centre at (640, 400); with the ball's 22 that is 121,
        // still inside the radius of 145.
        def.position = metres(static_cast<float>(eng::randomInt() % 70 + 570),
                              static_cast<float>(eng::randomInt() % 100 + 330));
        def.angle = static_cast<float>((eng::randomInt() % 360) * M_PI / 180.0);
        b2Body* body = world_->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = kBallRadius / kPixelsPerMetre;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 0.1f;
        fixture.userData.pointer = reinterpret_cast<uintptr_t>(kBallRole);
        body->CreateFixture(&fixture);

        // A different character on every ball, owned or not: a drawn one already on a ball gives
        // way to the next free one.
        size_t pick = static_cast<size_t>(eng::randomInt()) % characters.size();
        // Walks on from the drawn index and wraps at the end: with 10 characters and 9 taken, it
        // tries 0 next. The walk stops after one full round, so if there are fewer characters than
        // balls a name repeats instead of the loop running forever.
        for (size_t k = 0; k < characters.size() && used(characters[pick].name); ++k)
            pick = (pick + 1) % characters.size();
        const std::string name = characters[pick].name;
        ballNames_.push_back(name);
        balls_.push_back(body);
        eng::Sprite* sprite = eng::Sprite::create("player/" + name + "/stay0.png");
        // An empty sprite stands in for a missing picture, so update() can still use the ball's
        // index here.
        if (!sprite) sprite = eng::Sprite::create();
        sprite->setScale(0.42f);
        addChild(sprite);
        ballSprites_.push_back(sprite);
    }
}

void LotteryLayer::createMachineSprite() {
    machine_ = eng::Node::create();
    machine_->setPosition(640.f, 330.f);
    machine_->setScale(1.2f);
    addChild(machine_);
    if (auto* body = eng::Sprite::create("menu/lotteryMachine.png")) machine_->addChild(body);
    for (int i = 0; i < 3; ++i) {
        lamps_[i] = eng::Sprite::create(kLampOff);
        if (!lamps_[i]) continue;
        // Positions are relative to the machine and scaled with it: x is -38, 5 and 48, which is
        // about 594, 646 and 698 on the screen.
        lamps_[i]->setPosition(43.f * i - 38.f, 193.f);
        machine_->addChild(lamps_[i]);
    }
    if (auto* hole = eng::Sprite::create("menu/machineHole.png")) {
        hole->setPosition(560.f, 223.f);
        hole->setScale(1.2f);
        // At z 12 the hole is drawn over the prize sprite, which createLotteryAwardSprite() adds
        // later at the default z.
        addChild(hole, 12);
    }
    wheel_ = eng::Sprite::create("menu/machineRotateSprite.png");
    if (wheel_) {
        wheel_->setPosition(680.f, 230.f);
        wheel_->setScale(1.2f);
        addChild(wheel_);
    }
}

void LotteryLayer::createOtherRes() {
    drawButton_ = eng::ui::Button::create("menu/payButtonBottom.png", "menu/payButtonBottom0.png",
                                          "menu/payButtonBottom.png");
    if (!drawButton_) return;
    drawButton_->setPosition(640.f, 100.f);
    drawButton_->addTouchEventListener(
        [this](eng::Ref* s, eng::ui::TouchEventType t) { buttonCallBack(s, t); });
    addChild(drawButton_);
    // The text is written separately from kPrice, so a new price has to be entered in both places.
    if (auto* price = eng::LabelAtlas::create("2000", "number/payCoinBodyNumber.png", 29, 38, '.')) {
        price->setPosition(drawButton_->getPosition() + eng::Vec2(-35.f, 5.f));
        price->setAnchorPoint(eng::Vec2(0.f, 0.5f));
        price->setScale(0.8f);
        addChild(price);
    }
    if (auto* coin = eng::Sprite::create("menu/payCoinImage0.png")) {
        coin->setPosition(drawButton_->getPosition() + eng::Vec2(-60.f, 5.f));
        coin->setScale(0.3f);
        addChild(coin);
    }
    topUI_ = TopUI::create();
    if (topUI_) {
        addChild(topUI_, 12);
        topUI_->setLayerID(TopUI::kLottery);
        topUI_->setCustomFunc([this](int) { closeLotteryLayer(); });
        topUI_->headFunc = [this](int) { changePlayerSelectFunc(); };
    }
    // Keys and a gamepad: the highlight starts on the draw button, and ↑ leads to the top bar's
    // head (the character selection); Enter (Start, A) presses as a tap does. The prize panel
    // comes above it, later at the same z.
    if ((focus_ = KeyFocus::create())) {
        addChild(focus_, 12);
        // Row 0 is the top bar's head and may stay empty; row 1 is the draw button, so the start
        // position {1, 0} exists in either case.
        KeyFocus::Rows rows(2);
        if (topUI_ && topUI_->getHeadButton())
            rows[0].push_back(KeyFocus::forButton(topUI_->getHeadButton()));
        rows[1].push_back(KeyFocus::forButton(drawButton_));
        focus_->startAt = [] { return std::pair{1, 0}; };
        // The top bar's stamina and coin panels lie above the bar, not above the highlight.
        focus_->suspended = [this] { return topUI_ && topUI_->hasOpenPanel(); };
        focus_->setRows(std::move(rows));
    }
}

void LotteryLayer::update(float dt) {
    for (size_t i = 0; i < balls_.size(); ++i) {
        const b2Vec2 p = balls_[i]->GetPosition();
        ballSprites_[i]->setPosition(p.x * kPixelsPerMetre, p.y * kPixelsPerMetre);
        ballSprites_[i]->setRotation(balls_[i]->GetAngle() * 57.29578f);
    }
    world_->Step(dt, kIterations, kIterations);
}

// Box2D calls this from within Step() for touching contacts, in every step before they are solved,
// so a ball that stays on the kicker is kicked again. Outside a draw the kicker is just a floor.
void LotteryLayer::PreSolve(b2Contact* contact, const b2Manifold*) {
    if (!running_) return;
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2Fixture* ball = nullptr;
    // Box2D may report the two fixtures in either order, so both are tried.
    if (hasRole(a, kKickerRole) && hasRole(b, kBallRole)) ball = b;
    if (hasRole(b, kKickerRole) && hasRole(a, kBallRole)) ball = a;
    if (!ball) return;
    b2Body* body = ball->GetBody();
    // Acting on the centre of mass, the impulse lifts the ball without spinning it.
    body->ApplyLinearImpulse(b2Vec2(0.f, kKickImpulse), body->GetWorldCenter(), true);
}

void LotteryLayer::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) playEffect("sound/effect/buttonTouch.ogg");
    if (type == eng::ui::TouchEventType::ENDED && sender == drawButton_) lotteryActivity();
}

// Starts a draw from Idle or PrizeShown. Any outcome but Done returns before the state, the button
// or the timers are touched, so the player can simply try again.
void LotteryLayer::lotteryActivity() {
    if (state_ == State::Drawing || state_ == State::Dropping) return;
    Global& hub = *Global::getInstance();
    std::string prize;
    switch (CharacterLedger::drawPrize(hub, kPrice, prize)) {
        case CharacterLedger::Outcome::Done:
            break;
        case CharacterLedger::Outcome::NothingLocked:
            hub.getMyJniClass()->showToast(kAllOwnedToast);
            return;
        case CharacterLedger::Outcome::TooFewCoins:
            panel::showNotEnoughCoins(this);
            return;
        default:
            eng::log("LotteryLayer: the draw could not be stored; nothing spent");
            return;
    }
    prizeName_ = prize;
    playEffect("sound/effect/lotteryMusic.ogg");
    drawButton_->setEnabled(false);
    running_ = true;
    state_ = State::Drawing;
    // The force lasts for one step, but it also wakes the balls. Balls asleep on the static kicker
    // get no PreSolve() call and would not be kicked.
    for (b2Body* ball : balls_) ball->ApplyForce(b2Vec2(0.f, -kShakeForce), ball->GetWorldCenter(), true);
    scheduleOnce([this](float) { lotteryClose(); }, kDrawSeconds, kDrawTimer);
    schedule([this](float) { lotteryActivityLightAction(); }, kLampStep, kLampTimer);
    // Four turns of 1.5 seconds make 6, the same as kDrawSeconds; change them together or the
    // wheel stops early or late.
    if (wheel_) wheel_->runAction(eng::Repeat::create(eng::RotateBy::create(1.5f, 360.f), 4));
}

// From all dark, the first tick lights the outer lamps 0 and 2. Each later tick inverts all three,
// so the middle lamp alternates with the outer pair.
void LotteryLayer::lotteryActivityLightAction() {
    bool anyOn = false;
    for (const std::string& state : lampStates_) anyOn = anyOn || state == kLampOn;
    if (!anyOn) {
        setLamp(0, kLampOn);
        setLamp(2, kLampOn);
        return;
    }
    for (int i = 0; i < 3; ++i) setLamp(i, lampStates_[i] == kLampOn ? kLampOff : kLampOn);
}

void LotteryLayer::setLamp(int i, const char* state) {
    // The state is recorded even if the lamp has no sprite, because the blinking pattern is worked
    // out from lampStates_.
    lampStates_[i] = state;
    if (lamps_[i]) lamps_[i]->setTexture(state);
}

void LotteryLayer::lotteryClose() {
    // The timer has to stop first, or its next tick would light the lamps again.
    unschedule(kLampTimer);
    for (int i = 0; i < 3; ++i) setLamp(i, kLampOff);
    createLotteryAwardSprite();
}

void LotteryLayer::createLotteryAwardSprite() {
    // Ends the kicks and lets Back work again, while Dropping still blocks a new draw until
    // givePrize() has run.
    running_ = false;
    state_ = State::Dropping;
    prizeImagePath_ = "player/" + prizeName_ + "/stay0.png";
    eng::Sprite* drop = eng::Sprite::create(prizeImagePath_);
    // Without a picture there is no drop to wait for, but givePrize() must still run, as it
    // enables the button and leaves Dropping.
    if (!drop) {
        givePrize();
        return;
    }
    drop->setScale(0.42f);
    drop->setPosition(555.f, 235.f);
    addChild(drop);
    // The sprite falls from y 235 to 205 in 0.2 seconds and rests for 0.5, so givePrize() runs
    // after about 0.7 seconds, just before the sprite is removed.
    drop->runAction(
        eng::Sequence::create(eng::EaseBounceOut::create(eng::MoveBy::create(0.2f, eng::Vec2(0.f, -30.f))),
                              eng::DelayTime::create(0.5f), eng::CallFunc::create([this] { givePrize(); }),
                              eng::RemoveSelf::create()));
}

void LotteryLayer::givePrize() {
    // The prize was stored with the coins when the draw began; this only shows it. A panel
    // that the top bar opened during the draw is in front: the prize waits until it is closed,
    // so only one panel shows at a time.
    if (topUI_ && topUI_->hasOpenPanel()) {
        // The key keeps a second waiting timer from being started. While it waits, the button
        // stays disabled and the state stays Dropping.
        if (!isScheduled(kPrizeTimer))
            schedule(
                [this](float) {
                    if (topUI_->hasOpenPanel()) return;
                    // The timer ends before givePrize() is entered again, which now finds no open
                    // panel and goes on to show the prize.
                    unschedule(kPrizeTimer);
                    givePrize();
                },
                kPrizeTimer);
        return;
    }
    drawButton_->setEnabled(true);
    state_ = State::PrizeShown;
    if (auto* award = LotteryAward::create(prizeImagePath_)) addChild(award, 12);
}

void LotteryLayer::closeLotteryLayer() {
    if (running_) return;
    if (closeCallback_) closeCallback_();
    // Comes last, since removal may destroy this layer and its callback.
    removeFromParentAndCleanup(true);
}

// Unlike closeLotteryLayer(), this does not look at running_, so it also works in the middle of a
// draw. The close callback is handed on rather than called.
void LotteryLayer::changePlayerSelectFunc() {
    eng::Node* parent = getParent();
    if (!parent) return;
    if (PlayerSelect* select = PlayerSelect::create()) {
        parent->addChild(select);
        select->setCloseCallback(closeCallback_);
    }
    removeFromParentAndCleanup(true);
}

void LotteryLayer::playEffect(const char* file) const {
    if (Global::getInstance()->getIsSoubdEffectOpen()) eng::AudioEngine::getInstance()->playEffect(file);
}
