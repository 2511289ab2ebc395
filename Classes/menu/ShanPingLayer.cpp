/*
 * Shows one picture, waits `kSeconds` through an action, then replaces the running scene with the
 * loading screen. `scene()` wraps the layer in a new scene, and `init()` sets up both picture and
 * timer, so nothing else has to drive the change.
 */
#include "menu/ShanPingLayer.h"

#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "menu/LoadingLayer.h"

eng::Scene* ShanPingLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    ShanPingLayer* layer = ShanPingLayer::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

ShanPingLayer* ShanPingLayer::create() {
    return eng::createObject<ShanPingLayer>();
}

bool ShanPingLayer::init() {
    if (!Layer::init()) return false;
    // Without its picture the splash is a black screen of the same length: the game goes on.
    eng::Node* timed = this;
    if (eng::Sprite* picture = eng::Sprite::create("mainMenu/shanPing1.png")) {
        picture->setPosition(640.f, 360.f);
        addChild(picture);
        timed = picture;
    }
    // The timer runs on the picture, or on the layer itself when the picture failed to load. If
    // the loading scene comes back null, that is logged and no scene is replaced.
    timed->runAction(eng::Sequence::create(eng::DelayTime::create(kSeconds), eng::CallFunc::create([] {
                                               if (eng::Scene* loading = LoadingLayer::scene())
                                                   eng::Director::getInstance()->replaceScene(loading);
                                               else
                                                   eng::log(
                                                       "ShanPingLayer: the loading screen cannot be built");
                                           })));
    return true;
}
