/*
 * Turns touches and keys into movement of the players, and carries the level from its last moment
 * to the next screen. Fingers and keys both go through dealTouchSprite, which finds the control
 * and hands it to pressControl, which sets the state of the players. Reset, and the level's own
 * restart request, close the iris, and a scheduled check then builds the new scene. A win is
 * blurred, captured and covered by the win screen, while a loss puts the fail panel on this layer.
 * The flags ended_ and restarting_ keep these endings from starting twice, and the hub supplies
 * the level, the chances and the blink flag.
 */
#include "hud/GameUILayer.h"

#include <algorithm>

#include "Tools/ShaderProgramTest/ClippBlenkCustomShape.h"
#include "Tools/ShaderProgramTest/SpriteBlur.h"
#include "core/Global.h"
#include "core/MyJniClass.h"
#include "core/PanelSupport.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/input/Touch.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/PlayerManager.h"
#include "game/TeachLayer.h"
#include "hud/GameFailed.h"
#include "hud/GameOverLayer.h"
#include "hud/GamePause.h"
#include "hud/LevelStart.h"
#include "menu/ConfirmEnterPass.h"
#include "menu/SelectPass/SelectPass.h"

namespace {
// Names of the two iris checks, so that each can be stopped without touching the other.
constexpr const char* kEnterBlenk = "scheduleForEnterBlenk";
constexpr const char* kCheckBlenk = "scheduleForCheckBlenk";
constexpr uint8_t kIdleOpacity = 155;
constexpr uint8_t kPressedOpacity = 255;
}  // namespace

bool GameUILayer::init(int mode) {
    if (!Layer::init()) return false;
    mode_ = mode;
    if (mode_ == kLevelMode) {
        Global* hub = Global::getInstance();
        // Only a level's layer registers with the hub; the cave select's layer leaves both
        // pointers as they are.
        hub->gameUILayer = this;
        hub->levelOutcomeListener = this;
        initButtonAndOther();
    } else {
        initSelectPassUI();
    }
    initBlenkForRestartLevel();
    const int passIndex = Global::getInstance()->getPassIndex();
    if (mode_ == kLevelMode && TeachLayer::hasCardForLevel(passIndex)) {
        // The card is created by an index from 0, while hasCardForLevel takes the pass index
        // itself: level 5 asks for card 4. Order 20 puts the card above the controls and below the
        // panels at 30 and the iris at 100.
        if (TeachLayer* card = TeachLayer::create(passIndex - 1)) addChild(card, 20);
    }
    panel::listenKeys(
        this, [this](eng::KeyCode key, bool pressed) { return onKey(key, pressed); }, false);
    return true;
}

// A restart builds the next scene while this layer is still alive, so another layer may have
// registered by the time this one dies. Each pointer is therefore cleared only if it still points
// here.
GameUILayer::~GameUILayer() {
    if (!Global::hasInstance()) return;
    Global* hub = Global::getInstance();
    if (hub->gameUILayer == this) hub->gameUILayer = nullptr;
    if (hub->levelOutcomeListener == this) hub->levelOutcomeListener = nullptr;
}

void GameUILayer::initButtonAndOther() {
    auto callback = [this](eng::Ref* sender, eng::ui::TouchEventType type) { buttonCallBack(sender, type); };
    auto button = [&](const char* image, eng::Vec2 at) {
        eng::ui::Button* b = eng::ui::Button::create(image);
        // A button whose picture cannot be loaded is skipped and its member stays null.
        if (b) {
            b->setPosition(at);
            b->addTouchEventListener(callback);
            addChild(b);
        }
        return b;
    };
    reset_ = button("gameUI/gameReset.png", {1220.f, 590.f});
    pause_ = button("gameUI/gamePause.png", {1220.f, 670.f});
    if (TeachLayer::hasCardForLevel(Global::getInstance()->getPassIndex()))
        teach_ = button("teachLayer/teachButton.png", {1220.f, 510.f});

    // Both arrows share one picture, turned by 180 degrees for left.
    left_ = addControl("gameUI/directionBtn.png", {100.f, 100.f}, 180.f);
    right_ = addControl("gameUI/directionBtn.png", {300.f, 100.f}, 0.f);
    jump_ = addControl("gameUI/directionJump.png", {1160.f, 100.f}, 0.f);
    initPlayerBlood();
}

void GameUILayer::initSelectPassUI() {
    // The cave's player walks and jumps with these, so they look and light up as in a level:
    // a third arrow that jumps would read as a second "right".
    left_ = addControl("gameUI/directionBtn.png", {100.f, 100.f}, 180.f);
    right_ = addControl("gameUI/directionBtn.png", {300.f, 100.f}, 0.f);
    jump_ = addControl("gameUI/directionJump.png", {1190.f, 100.f}, 0.f);
}

eng::Sprite* GameUILayer::addControl(const char* image, eng::Vec2 at, float rotation) {
    eng::Sprite* s = eng::Sprite::create(image);
    if (s) {
        s->setPosition(at);
        s->setRotation(rotation);
        s->setOpacity(kIdleOpacity);
        addChild(s);
    }
    return s;
}

void GameUILayer::initPlayerBlood() {
    // A damaged save may grant any number of lives; the row of hearts stops before the buttons.
    const int shown = std::min(Global::getInstance()->getRestartChance(), kMaxHeartsShown);
    for (int i = 0; i < shown; ++i) {
        eng::Sprite* heart = eng::Sprite::create("gameUI/restartLevelChance.png");
        // Stopping at the first failure keeps the row without gaps, so a heart's index always
        // equals the number of chances below it, which checkBlenkActino relies on.
        if (!heart) break;
        // The hearts stand at x 40, 80, 120 and so on; the twelfth and last is at 480.
        heart->setPosition(40.f + 40.f * float(i), 690.f);
        addChild(heart);
        hearts_.push_back(heart);
    }
}

int GameUILayer::visibleHearts() const {
    return int(std::count_if(hearts_.begin(), hearts_.end(), [](eng::Sprite* h) { return h->isVisible(); }));
}

void GameUILayer::initBlenkForRestartLevel() {
    iris_ = ClippBlenkCustomShape::create();
    if (!iris_) return;
    // The iris is made hidden in both modes and lies above everything else on this layer. It opens
    // here only when the hub says that the scene follows a restart; otherwise it waits for
    // dealNextChancePlayGame.
    iris_->setVisible(false);
    addChild(iris_, 100);
    if (!Global::getInstance()->isRestartBlink) return;
    iris_->setVisible(true);
    // The opening grows from almost nothing to 800 in half a second. From (640, 360) the corner of
    // a 1280 by 720 screen is about 734 away, so 800 clears the whole picture. A restart runs the
    // same two sizes the other way round.
    iris_->runBlenkAction({640.f, 360.f}, 0.01f, 800.f, 0.5f);
    schedule([this](float) { scheduleForEnterBlenk(); }, kEnterBlenk);
}

void GameUILayer::scheduleForEnterBlenk() {
    if (!iris_->getClippOver()) return;
    iris_->setVisible(false);
    unschedule(kEnterBlenk);
}

void GameUILayer::touchBegan(eng::Touch* touch, eng::Event*, int touchId) {
    dealTouchSprite(touch->getLocation(), kBegan, touchId);
}

void GameUILayer::touchMoved(eng::Touch* touch, eng::Event*, int touchId) {
    dealTouchSprite(touch->getLocation(), kMoved, touchId);
}

void GameUILayer::TouchEnded(eng::Touch* touch, eng::Event*, int touchId) {
    // The release must come before the erase: dealTouchSprite needs the record to know which
    // control this finger pressed.
    dealTouchSprite(touch->getLocation(), kEnded, touchId);
    auto it = std::find_if(records_.begin(), records_.end(),
                           [touchId](const MYTOUCHATTRIBUTE& r) { return r.touchId == touchId; });
    if (it != records_.end()) records_.erase(it);
}

void GameUILayer::pressControl(eng::Sprite* control, bool press) {
    // The level's players, or in the cave select its one player: the cave is walked with the
    // same controls as a level.
    Global* hub = Global::getInstance();
    PlayerManager* manager = nullptr;
    if (mode_ == kLevelMode && hub->gameLayer)
        manager = hub->gameLayer->getPlayerManager();
    else if (mode_ != kLevelMode && hub->selectPass)
        manager = hub->selectPass->getPlayerManager();
    if (!manager || !control) return;
    // A copy: nothing here removes players, but the list belongs to the manager.
    const std::vector<GamePlayer*> players = manager->getPlayerVector();
    for (GamePlayer* player : players) {
        // A paused player (the level under a panel) takes no control, as under a finger.
        if (player->getStatus() != PLAYER_ALIVE || player->isPaused()) continue;
        const bool reversed = player->getIsPlayerReversedMoveForHorizontal();
        if (control == left_) {
            // The status is 1 for left, 2 for right and 0 for standing; the direction is 0 for
            // left and 1 for right, swapped for a reversed player. Left on a reversed player thus
            // gives status 1 with direction 1. A release clears the status and keeps the last
            // direction.
            player->setPlayerHorizontalStatus(press ? 1 : 0);
            if (press) player->setPlayerHorizontalDirection(reversed ? 1 : 0);
        } else if (control == right_) {
            player->setPlayerHorizontalStatus(press ? 2 : 0);
            if (press) player->setPlayerHorizontalDirection(reversed ? 0 : 1);
        } else if (control == jump_) {
            player->setPlayerJumpStatus(press);
        }
        // Set inside the loop, so a control lights up only when at least one living, unpaused
        // player takes the press.
        control->setOpacity(press ? kPressedOpacity : kIdleOpacity);
    }
}

void GameUILayer::dealTouchSprite(const eng::Vec2& location, int phase, int touchId) {
    eng::Sprite* controls[] = {left_, right_, jump_};
    // Moves are not handled: a finger that slides onto another control does not press it.
    if (phase == kBegan) {
        MYTOUCHATTRIBUTE record{touchId, nullptr};
        for (eng::Sprite* control : controls) {
            if (!control || !control->getBoundingBox().containsPoint(location)) continue;
            pressControl(control, true);
            record.control = control;
        }
        // A touch that hit nothing is recorded too, with a null control.
        records_.push_back(record);
    } else if (phase == kEnded) {
        for (const MYTOUCHATTRIBUTE& record : records_) {
            if (record.touchId != touchId) continue;
            for (eng::Sprite* control : controls) {
                if (!control) continue;
                // The recorded control is released wherever the finger lifts. A finger that goes
                // down on the left arrow at (100, 100) and lifts at (600, 400) is over no control,
                // yet left is let go and the player stops.
                if (control->getBoundingBox().containsPoint(location) || control == record.control)
                    pressControl(control, false);
            }
        }
    }
}

eng::Sprite* GameUILayer::controlForKey(eng::KeyCode key) const {
    switch (key) {
        case eng::KeyCode::LEFT_ARROW:
        case eng::KeyCode::A:
            return left_;
        case eng::KeyCode::RIGHT_ARROW:
        case eng::KeyCode::D:
            return right_;
        case eng::KeyCode::UP_ARROW:
        case eng::KeyCode::W:
        case eng::KeyCode::SPACE:
            return jump_;
        default:
            return nullptr;
    }
}

bool GameUILayer::onKey(eng::KeyCode key, bool pressed) {
    if (panel::isBackKey(key)) {
        // The cave select has no pause button: its own screen takes the back key.
        if (mode_ != kLevelMode) return false;
        // Sends the end of a tap straight to the handler, past buttonCallBack, so the key opens
        // the pause without the button sound. The release of the key is consumed as well but does
        // nothing.
        if (pressed && pause_ && !ended_) dealPlayerControllerStatus(pause_, eng::ui::TouchEventType::ENDED);
        return true;
    }
    eng::Sprite* control = controlForKey(key);
    if (!control) return false;
    // Key ids are negative and cannot meet a finger's: key code 10 becomes -11.
    const int id = keyTouchId(key);
    // The key is a finger of its own, down and up in the middle of its control.
    const eng::Vec2 at = control->getPosition();
    if (pressed) {
        dealTouchSprite(at, kBegan, id);
    } else {
        dealTouchSprite(at, kEnded, id);
        // Each press adds a record, so several presses before one release leave several with the
        // same id; all of them go here.
        records_.erase(std::remove_if(records_.begin(), records_.end(),
                                      [id](const MYTOUCHATTRIBUTE& r) { return r.touchId == id; }),
                       records_.end());
    }
    return true;
}

void GameUILayer::updateGameUI() {
    checkNumber();
}

void GameUILayer::buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type) {
    if (type == eng::ui::TouchEventType::BEGAN) {
        dealPlayerControllerStatus(sender, type);
        panel::playButtonSound();
    } else if (type == eng::ui::TouchEventType::MOVED || type == eng::ui::TouchEventType::ENDED) {
        dealPlayerControllerStatus(sender, type);
    }
}

void GameUILayer::dealPlayerControllerStatus(eng::Ref* sender, eng::ui::TouchEventType type) {
    // Buttons act on the lift only, and no longer once the level has ended or a restart is closing
    // the iris.
    if (type != eng::ui::TouchEventType::ENDED || ended_ || restarting_) return;
    if (sender == reset_) {
        dealNextChancePlayGame();
    } else if (sender == pause_) {
        openPause();
    } else if (sender == teach_) {
        const int index = Global::getInstance()->getPassIndex() - 1;
        if (TeachLayer* card = TeachLayer::create(index)) addChild(card, 20);
    }
}

void GameUILayer::openPause() {
    // The name is the lock: while a panel with it is a child of this layer, no second one opens.
    if (getChildByName(kPausePanelName)) return;
    GamePause* panel = GamePause::create();
    if (!panel) return;
    pauseGameAndBG();
    addChild(panel, 30, kPausePanelName);
    panel->resumeCallback = [this] { resumeGameAndBG(); };
}

void GameUILayer::pauseGameAndBG() {
    if (GameLayer* layer = Global::getInstance()->gameLayer) layer->pauseGameLayer();
}

void GameUILayer::resumeGameAndBG() {
    if (GameLayer* layer = Global::getInstance()->gameLayer) layer->resumeGameLayer();
}

void GameUILayer::chanceReplaceAction() {
    dealNextChancePlayGame();
}

void GameUILayer::dealNextChancePlayGame() {
    if (restarting_) return;
    Global* hub = Global::getInstance();
    // With no chance left nothing is spent and no iris runs; the confirmation opens instead, at
    // most one at a time.
    if (hub->getRestartChance() < 1) {
        if (!getChildByName(kConfirmPanelName)) {
            if (ConfirmEnterPass* confirm = ConfirmEnterPass::create(hub->getPassIndex()))
                addChild(confirm, 30, kConfirmPanelName);
        }
        return;
    }
    restarting_ = true;
    // The flag may still be set from the opening iris, and checkBlenkActino would then take the
    // closing one as finished at its first look.
    iris_->setClippOver(false);
    iris_->setVisible(true);
    iris_->runBlenkAction({640.f, 360.f}, 800.f, 0.01f, 0.5f);
    // If the opening check were still running, it would hide the iris as soon as the closing one
    // finished.
    unschedule(kEnterBlenk);
    schedule([this](float) { checkBlenkActino(); }, kCheckBlenk);
}

void GameUILayer::checkBlenkActino() {
    if (!iris_->getClippOver()) return;
    unschedule(kCheckBlenk);
    Global* hub = Global::getInstance();
    const bool oldBlink = hub->isRestartBlink;
    // The flag and the spent chance must be in the hub before the scene is built, since a new
    // layer reads both in init for its iris and its row of hearts.
    hub->isRestartBlink = true;
    hub->decreaseOnceRestartChance();
    const int chances = hub->getRestartChance();
    // Going from 3 chances to 2 hides heart 2, the last of the row. With 15 chances only 12 hearts
    // exist, so going to 14 hides none.
    if (chances >= 0 && chances < int(hearts_.size())) hearts_[size_t(chances)]->setVisible(false);
    eng::Scene* scene = GameScene::scene();
    if (!scene) {
        // The level file went away under the running level: this attempt ends here.
        hub->isRestartBlink = oldBlink;
        hub->getMyJniClass()->showToast(LevelStart::kCannotBuildToast);
        // The iris lies above the fail panel and has to go first for the panel to be seen.
        iris_->setVisible(false);
        restarting_ = false;
        gameFailed();
        return;
    }
    panel::replaceScene(scene);
}

void GameUILayer::gameOver() {
    if (ended_) return;
    // The first outcome wins: gameFailed tests the same flag, so a loss reported after the win is
    // ignored.
    ended_ = true;
    runAction(eng::Sequence::create(eng::DelayTime::create(0.1f),
                                    eng::CallFunc::create([this] { screenShotFunc(); })));
}

void GameUILayer::screenShotFunc() {
    eng::Node* root = getScene();
    if (!root) return;
    SpriteBlur* blur = SpriteBlur::create("", 1);
    eng::Size size = eng::Director::getInstance()->getWinSize();
    if (blur) {
        blur->setBlurRadius(8.f);
        blur->setBlurSampleNum(5.f);
        blur->splitIntoPasses();
        blur->setPosition(640.f, 360.f);
        // Half a turn plus a mirrored x leaves x as it was and flips y, which turns the captured
        // picture upright; the backdrop below needs the same.
        blur->setRotation(180.f);
        blur->setFlippedX(true);
        root->addChild(blur);
        blur_ = blur;
        size = blur->getContentSize();
    }
    // Hides the controls and hearts before the capture. The blur, the backdrop and the win screen
    // hang on the scene root because children of this layer would be hidden with it.
    setVisible(false);
    pauseGameAndBG();
    // The blur reads its own x pass now, so the screen with the blur on it is captured into the
    // screenshot it was made from: two window-sized textures at once, not three.
    eng::RefPtr<eng::RenderTexture> capture = blur ? blur->takeSpentScreenshot() : nullptr;
    if (!capture) capture = eng::RenderTexture::create(int(size.width), int(size.height));
    if (capture) {
        capture->captureRunningScene();
        capture->releaseFramebuffer();
        if (eng::Sprite* backdrop = eng::Sprite::createWithTexture(capture->getTexture())) {
            backdrop->setRotation(180.f);
            backdrop->setFlippedX(true);
            backdrop->setPosition(640.f, 360.f);
            root->addChild(backdrop);
            // The backdrop covers the blur from now on: the blur and its x pass go before the
            // panel's pictures come.
            if (blur_) blur_->removeFromParentAndCleanup(true);
            blur_ = nullptr;
        }
    }
    // If no backdrop could be made, the blur is still there and is removed only now, just before
    // the win screen comes.
    runAction(eng::Sequence::create(eng::DelayTime::create(0.01f), eng::CallFunc::create([this, root] {
                                        if (blur_) blur_->removeFromParentAndCleanup(true);
                                        blur_ = nullptr;
                                        if (GameOverLayer* win = GameOverLayer::create()) root->addChild(win);
                                    })));
}

void GameUILayer::gameFailed() {
    if (ended_) return;
    // Set before the panels are closed, so the pause button and Esc cannot open a new pause over
    // the fail screen.
    ended_ = true;
    // The level goes on under the pause panel and under the confirmation that reset opened with
    // no life left, so the last player can be lost while one of them is open. It gives way to
    // the fail screen (the pause resumes the level first, as the fail screen leaves it running):
    // one panel at a time.
    if (auto* pause = dynamic_cast<GamePause*>(getChildByName(kPausePanelName))) pause->resume();
    if (auto* confirm = dynamic_cast<ConfirmEnterPass*>(getChildByName(kConfirmPanelName)))
        confirm->closeSelfLayer();
    if (GameFailed* failed = GameFailed::create()) addChild(failed, 30);
}
