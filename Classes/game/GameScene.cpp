/*
 * Builds one attempt at a level, publishes it through the Global hub and then passes frames and
 * touches on to its layers. scene() saves the hub's level pointers before the build and puts them
 * back if it fails, because init() claims hub->gameScene before it knows whether the layers can be
 * made. recordLevelOutcome() keeps the result in the scene, and the destructor hands it to the hub
 * if the hub still names this scene.
 */
#include "game/GameScene.h"

#include "Tools/GLES-Render/PhysicsDebugLayer.h"
#include "core/Global.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "game/GameBgLayer.h"
#include "game/GameLayer.h"
#include "hud/GameUILayer.h"

eng::Scene* GameScene::scene() {
    // A level that fails half-way has already pointed the hub at its own layers; the level
    // that is still running must keep them.
    Global* hub = Global::getInstance();
    GameScene* const runningScene = hub->gameScene;
    GameLayer* const runningLayer = hub->gameLayer;
    GameBgLayer* const runningBg = hub->gameBgLayer;
    GameUILayer* const runningUI = hub->gameUILayer;
    LevelOutcomeListener* const runningListener = hub->levelOutcomeListener;
    eng::Scene* scene = eng::Scene::create();
    GameScene* layer = GameScene::create();
    if (!scene || !layer) {
        // This must come after create(): init() has already replaced hub->gameScene, and the
        // destructor of a half-built layer sets it to null. A layer destroyed after the restore no
        // longer matches the hub's pointer and leaves it alone.
        hub->gameScene = runningScene;
        hub->gameLayer = runningLayer;
        hub->gameBgLayer = runningBg;
        hub->gameUILayer = runningUI;
        hub->levelOutcomeListener = runningListener;
        eng::log("GameScene: level %d cannot be built", Global::getInstance()->getPassIndex());
        return nullptr;
    }
    scene->addChild(layer);
    return scene;
}

GameScene* GameScene::create() {
    return eng::createObject<GameScene>();
}

GameScene::~GameScene() {
    // A scene may be destroyed after the hub, so the hub's existence is tested before
    // getInstance() is used.
    if (!Global::hasInstance()) return;
    Global* hub = Global::getInstance();
    // When another level's scene has been built while this one was alive, the hub already names
    // the new one. Clearing the pointer here would cut off the running level.
    if (hub->gameScene != this) return;
    hub->gameScene = nullptr;
    // No level follows this one (the wheel does): it stays the last level played.
    if (built_) {
        // built_ turns true only at the end of init(), so a level that failed to build leaves the
        // previous level's number and outcome in place.
        hub->lastLevelNumber = levelNumber_;
        hub->lastLevelOutcome = outcome_;
    }
}

bool GameScene::init() {
    if (!Layer::init()) return false;
    Global* hub = Global::getInstance();
    hub->gameScene = this;
    // Kept as a copy, since the hub's passIndex can change before the destructor reports which
    // level was played.
    levelNumber_ = hub->getPassIndex();

    auto* listener = eng::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        onTouchesBegan(t, e);
    };
    listener->onTouchesMoved = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        onTouchesMoved(t, e);
    };
    listener->onTouchesEnded = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        onTouchesEnded(t, e);
    };
    // The lambdas hold a plain pointer to this layer, so the listener is registered with the layer
    // as its node and must not outlive it.
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               this);
    listener->setEnabled(true);

    hub->passStarNum = 0;

    bgLayer_ = GameBgLayer::create();
    if (!bgLayer_) return false;
    addChild(bgLayer_, kZBackground);
    gameLayer_ = GameLayer::create();
    if (!gameLayer_) return false;
    addChild(gameLayer_, kZPlayLayer);
    // Created only now, so that the play layer (world, map, objects, players) is complete
    // before the controls.
    uiLayer_ = GameUILayer::create(GameUILayer::kLevelMode);
    if (!uiLayer_) return false;
    addChild(uiLayer_, kZControlLayer);
    if (auto* debug = PhysicsDebugLayer::create(gameLayer_->getB2PhysicWorld(), gameLayer_))
        addChild(debug, kZPhysicsDebug);

    // Scheduled only after all three layers exist, because update() uses their pointers without a
    // null test.
    scheduleUpdate();
    if (hub->getIsMusicOpen())
        eng::AudioEngine::getInstance()->playBackgroundMusic("sound/music/game.ogg", true);
    hub->sceneChangeMark = 3;
    built_ = true;
    return true;
}

void GameScene::update(float dt) {
    bgLayer_->updateGameBG();
    gameLayer_->updateGameLayer(dt);
    uiLayer_->updateGameUI();
}

void GameScene::onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event* event) {
    for (eng::Touch* touch : touches) {
        bgLayer_->touchBegan(touch, event, touch->getId());
        gameLayer_->touchBegan(touch, event, touch->getId());
        uiLayer_->touchBegan(touch, event, touch->getId());
    }
}

void GameScene::onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event* event) {
    for (eng::Touch* touch : touches) {
        bgLayer_->touchMoved(touch, event, touch->getId());
        gameLayer_->touchMoved(touch, event, touch->getId());
        uiLayer_->touchMoved(touch, event, touch->getId());
    }
}

void GameScene::onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event) {
    for (eng::Touch* touch : touches) {
        bgLayer_->TouchEnded(touch, event, touch->getId());
        gameLayer_->TouchEnded(touch, event, touch->getId());
        uiLayer_->TouchEnded(touch, event, touch->getId());
    }
}

void GameScene::recordLevelOutcome(LevelResult result, int stars, bool chanceLeft) {
    // Once a result other than Playing is stored, later calls change nothing: after a first report
    // with 3 stars, a second one with 1 star still leaves 3.
    if (outcome_.result != LevelResult::Playing) return;
    outcome_.result = result;
    outcome_.stars = stars;
    outcome_.chanceLeft = chanceLeft;
}

void GameScene::pauseGameScene() {
    // resumeGameScene() makes the same two calls with the opposite sense, so a step added to one
    // needs its counterpart in the other.
    Global::pauseOrResumeNode(this, true);
    pause();
}

void GameScene::resumeGameScene() {
    Global::pauseOrResumeNode(this, false);
    resume();
}

void GameScene::gameTimeScale(float scale) {
    // The factor belongs to the director's scheduler, not to this layer, so it affects everything
    // that scheduler drives.
    eng::Director::getInstance()->getScheduler()->setTimeScale(scale);
}
