/*
 * Stacks the controls over the cave layer and feeds both: update hands the frame time to the cave
 * layer, and the three touch callbacks meet in passTouches, which sends each finger on to the
 * controls with its own id.
 */
#include "menu/SelectPass/SelectPassScene.h"

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "menu/SelectPass/SelectPass.h"
#include "menu/SelectPass/SelectPassUI.h"

namespace {
enum Phase { kBegan, kMoved, kEnded };
}

eng::Scene* SelectPassScene::createScene() {
    return SelectPassScene::create(0);
}

SelectPassScene* SelectPassScene::create(int caveIndex) {
    return eng::createObject<SelectPassScene>(caveIndex);
}

bool SelectPassScene::init(int caveIndex) {
    if (!Scene::init()) return false;
    // The cave layer registers itself with Global while it is built, which is where SelectPassUI
    // looks it up.
    selectPass_ = SelectPass::create(caveIndex);
    // A missing child fails the whole scene, so update and passTouches can use both pointers
    // without testing them.
    if (!selectPass_) return false;
    addChild(selectPass_, 0);
    ui_ = SelectPassUI::create();
    if (!ui_) return false;
    addChild(ui_, 1);

    auto* listener = eng::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        passTouches(t, e, kBegan);
    };
    listener->onTouchesMoved = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        passTouches(t, e, kMoved);
    };
    listener->onTouchesEnded = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        passTouches(t, e, kEnded);
    };
    // Tied to this scene's place in the node tree, so the listener, whose callbacks hold this,
    // follows the scene's lifetime.
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               this);

    scheduleUpdate();
    return true;
}

void SelectPassScene::update(float dt) {
    selectPass_->updateSelectPass(dt);
}

void SelectPassScene::passTouches(const std::vector<eng::Touch*>& touches, eng::Event* event, int phase) {
    if (selectPass_->isHighlightRunning()) return;
    for (eng::Touch* touch : touches) {
        switch (phase) {
            case kBegan:
                ui_->touchBegan(touch, event, touch->getId());
                break;
            case kMoved:
                ui_->touchMoved(touch, event, touch->getId());
                break;
            default:
                ui_->TouchEnded(touch, event, touch->getId());
                break;
        }
    }
}
