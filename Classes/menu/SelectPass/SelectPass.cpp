/*
 * Runs the walkable cave screen. init builds a Box2D world first, then hangs the sprites, the
 * player manager, the enter button, the fade layer and the iris on this layer by z order. After
 * that, updateSelectPass drives each frame: the player manager acts, the cave mouths and the door
 * are tested by rectangle overlap, and the world steps, handing its contacts back to the player
 * manager through the listener methods. Three flags order the exits: changingCave_ spans a fade,
 * entering_ starts with the enter button's release, and leftForList_ lets the scene be replaced
 * only once.
 */
#include "menu/SelectPass/SelectPass.h"

#include "Tools/GLES-Render/PhysicsDebugLayer.h"
#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "core/Global.h"
#include "core/PanelSupport.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "game/GamePlayer.h"
#include "game/PlayerManager.h"
#include "menu/SelectPass/SmallSelectPass.h"

namespace {
constexpr int kVelocityIterations = 10;
constexpr int kPositionIterations = 10;
const eng::Vec2 kPlayerStart(400.f, 200.f);
const eng::Vec2 kDoorPosition(640.f, 255.f);
const eng::Vec2 kIrisCentre(640.f, 200.f);

enum SelectPassZOrder {
    kZBackground = 0,
    kZCaves = 1,
    kZPlayers = 2,
    kZEnterButton = 3,
    kZBlackLayer = 4,
    kZPhysicsDebug = 5,
    kZHighlight = 6,
};
}  // namespace

SelectPass::SelectPass() = default;

SelectPass* SelectPass::create(int caveIndex) {
    return eng::createObject<SelectPass>(caveIndex);
}

// The world goes first, with every body of the player in it; the player nodes go after.
SelectPass::~SelectPass() {
    world_.reset();
    // Another SelectPass may have registered itself before this one is destroyed; its pointer must
    // then stay.
    if (Global::hasInstance() && Global::getInstance()->selectPass == this)
        Global::getInstance()->selectPass = nullptr;
}

std::string SelectPass::backgroundFile(int caveIndex) {
    std::string file = "menu/selectPassBg0.jpg";
    // Only one character is written, so this works for indices 0 to 9: index 1 gives
    // "menu/selectPassBg1.jpg".
    file[file.find('.') - 1] = char('0' + caveIndex);
    return file;
}

bool SelectPass::init(int caveIndex) {
    if (!Layer::init()) return false;
    // An index outside 0..kLastCaveIndex opens the first cave instead of failing.
    if (caveIndex < 0 || caveIndex > kLastCaveIndex) caveIndex = 0;
    caveIndex_ = caveIndex;
    Global::getInstance()->selectPass = this;

    // The world has to exist before the player manager, which is handed a plain pointer to it.
    createWorld();

    background_ = eng::Sprite::create(backgroundFile(caveIndex_));
    if (background_) {
        background_->setPosition(640.f, 360.f);
        addChild(background_, kZBackground);
    }
    const float mouthX[2] = {0.f, 1280.f};
    for (int side = 0; side < 2; ++side) {
        mouths_[size_t(side)] = eng::Sprite::create("bg/cavePass.png");
        if (!mouths_[size_t(side)]) continue;
        mouths_[size_t(side)]->setPosition(mouthX[side], kGroundHeight);
        addChild(mouths_[size_t(side)], kZCaves);
    }
    door_ = eng::Sprite::create("bg/passDoor.png");
    if (door_) {
        door_->setPosition(kDoorPosition);
        addChild(door_, kZCaves);
    }

    playerManager_ = PlayerManager::create(0, kPlayerStart, world_.get());
    // The player manager is required, because the update and the contact callbacks use it without
    // a null test. Missing sprites are tolerated and tested where they are used.
    if (!playerManager_) return false;
    addChild(playerManager_, kZPlayers);

    enterButton_ = eng::ui::Button::create("bg/enterPass.png");
    if (enterButton_) {
        enterButton_->setPosition(kDoorPosition + eng::Vec2(0.f, 100.f));
        enterButton_->setVisible(false);
        enterButton_->addTouchEventListener(
            [this](eng::Ref* sender, eng::ui::TouchEventType type) { enterButtonCallBack(sender, type); });
        enterButton_->runAction(eng::RepeatForever::create(
            eng::Sequence::create(eng::ScaleTo::create(0.2f, 1.1f), eng::ScaleTo::create(0.2f, 1.0f))));
        addChild(enterButton_, kZEnterButton);
    }

    eng::Size win = eng::Director::getInstance()->getWinSize();
    blackLayer_ = eng::LayerColor::create(eng::Color4B{0, 0, 0, 255}, win.width, win.height);
    blackLayer_->setOpacity(0);
    blackLayer_->setVisible(false);
    addChild(blackLayer_, kZBlackLayer);

    if (auto* debug = PhysicsDebugLayer::create(world_.get())) addChild(debug, kZPhysicsDebug);

    highlight_ = ClippBlenkCustomShape::create();
    highlight_->setVisible(false);
    addChild(highlight_, kZHighlight);

    showMouthsForCave();
    return true;
}

void SelectPass::createWorld() {
    world_ = std::make_unique<b2World>(b2Vec2(0.f, -10.f));
    world_->SetAllowSleeping(true);
    world_->SetContinuousPhysics(true);
    world_->SetContactListener(this);

    // The screen's two sides, and the cave floor.
    const float width = 1280.f / kPixelsPerMetre, height = 720.f / kPixelsPerMetre;
    b2BodyDef def;
    // A default body definition gives a static body at the origin, so the fixture coordinates
    // below are world coordinates in metres: 1280 x 720 pixels become 40 x 22.5, and the floor's
    // top lies at 175 / 32 = 5.47.
    b2Body* bounds = world_->CreateBody(&def);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0.f, 0.f), b2Vec2(0.f, height));
    bounds->CreateFixture(&edge, 0.f);
    edge.SetTwoSided(b2Vec2(width, 0.f), b2Vec2(width, height));
    bounds->CreateFixture(&edge, 0.f);

    const float ground = kGroundHeight / kPixelsPerMetre;
    b2Vec2 floor[4] = {{0.f, 0.f}, {width, 0.f}, {width, ground}, {0.f, ground}};
    b2PolygonShape polygon;
    polygon.Set(floor, 4);
    b2FixtureDef fixture;
    fixture.shape = &polygon;
    fixture.density = 1.f;
    // Box2D mixes the friction of two fixtures as the root of their product, so zero here means no
    // floor friction whatever the other fixture has.
    fixture.friction = 0.f;
    bounds->CreateFixture(&fixture);
}

void SelectPass::updateSelectPass(float dt) {
    playerManager_->playerManagerUpdate();
    // During a fade the player may still overlap the mouth; without this test every frame would
    // start another fade.
    if (!changingCave_ && !entering_) checkCaveMouths();
    checkDoor();
    world_->Step(dt, kVelocityIterations, kPositionIterations);

    // The iris reports when it has closed; the level list replaces the scene once.
    if (entering_ && !leftForList_ && highlight_->getClippOver()) {
        // Set before the attempt, so a list that cannot be built is logged once and not tried
        // again each frame.
        leftForList_ = true;
        if (!panel::replaceScene(SmallSelectPass::scene(caveIndex_)))
            eng::log("SelectPass: the level list of cave %d cannot be built", caveIndex_);
    }
}

namespace {
// The first living player in the manager's order, or null when nobody is alive; both callers
// handle null.
GamePlayer* alivePlayer(PlayerManager* manager) {
    for (GamePlayer* player : manager->getPlayerVector())
        if (player->getStatus() == PLAYER_ALIVE) return player;
    return nullptr;
}
}  // namespace

void SelectPass::checkCaveMouths() {
    GamePlayer* player = alivePlayer(playerManager_);
    if (!player) return;
    eng::Rect impact = player->getPlayerImpactRect();
    for (int side = 0; side < 2; ++side) {
        eng::Sprite* mouth = mouths_[size_t(side)];
        // A mouth hidden by showMouthsForCave leads nowhere and is skipped like a missing one.
        if (!mouth || !mouth->isVisible() || !mouth->getBoundingBox().intersectsRect(impact)) continue;
        changeCave(side == 0 ? -1 : 1);
        return;
    }
}

// Fades to black, swaps the cave while nothing can be seen, and fades back. changingCave_ stays
// true for both fades, about one second. Going right from cave 0 makes next 1 and puts the player
// at x 150, by the left edge; going left uses x 1130, equally far from the right edge. Both places
// must stay clear of the mouths, or the player would be sent straight back once the flag clears.
void SelectPass::changeCave(int direction) {
    int next = caveIndex_ + direction;
    if (next < 0 || next > kLastCaveIndex) return;
    changingCave_ = true;
    blackLayer_->setVisible(true);
    blackLayer_->runAction(eng::Sequence::create(
        eng::FadeIn::create(kFadeSeconds), eng::CallFunc::create([this, next, direction] {
            caveIndex_ = next;
            if (background_) background_->setTexture(backgroundFile(caveIndex_));
            if (GamePlayer* player = alivePlayer(playerManager_)) {
                // Through the left mouth the player comes into the previous cave from its right.
                if (direction < 0)
                    player->restPlayerBodyPostion(eng::Vec2(1130.f, 200.f), "pushLeft");
                else
                    player->restPlayerBodyPostion(eng::Vec2(150.f, 200.f), "pushRight");
            }
            showMouthsForCave();
        }),
        eng::FadeOut::create(kFadeSeconds), eng::CallFunc::create([this] {
            blackLayer_->setVisible(false);
            changingCave_ = false;
        })));
}

// With two caves, cave 0 shows only the right mouth and cave 1 only the left. Visibility also
// decides which mouth checkCaveMouths reacts to.
void SelectPass::showMouthsForCave() {
    if (mouths_[0]) mouths_[0]->setVisible(caveIndex_ > 0);
    if (mouths_[1]) mouths_[1]->setVisible(caveIndex_ < kLastCaveIndex);
}

void SelectPass::checkDoor() {
    if (!enterButton_ || !door_) return;
    GamePlayer* player = alivePlayer(playerManager_);
    bool atDoor = player && door_->getBoundingBox().intersectsRect(player->getPlayerImpactRect());
    // Worked out anew each frame, so the button goes as soon as the player steps away or dies. The
    // Enter key in SelectPassUI relies on this visibility too.
    enterButton_->setVisible(atDoor && !entering_);
}

void SelectPass::enterButtonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type != eng::ui::TouchEventType::ENDED || entering_) return;
    panel::playButtonSound();  // on release here, not when the touch begins
    entering_ = true;
    enterButton_->setVisible(false);
    highlight_->setVisible(true);
    // updateSelectPass polls this flag once entering_ is set; one left true would replace the
    // scene before the iris has closed.
    highlight_->setClippOver(false);
    highlight_->runBlenkAction(kIrisCentre, 800.f, 0.001f, kIrisSeconds);
}

// Box2D calls this inside Step, while the world is locked: bodies and fixtures must not be created
// or destroyed from here.
void SelectPass::BeginContact(b2Contact* contact) {
    playerManager_->checkImpactForPlayerBegain(contact);
}

void SelectPass::EndContact(b2Contact* contact) {
    playerManager_->checkImpactForPlayerExit(contact);
}

// Box2D has no "stay" event; PreSolve comes in each step for a touching, non-sensor contact and
// serves as one. The old manifold is not passed on.
void SelectPass::PreSolve(b2Contact* contact, const b2Manifold* oldManifold) {
    playerManager_->checkImpactForPlayerStay(contact, nullptr);
}
