/*
 * Shows one still picture behind the level, chosen from the hub's current level number, and
 * registers the layer with the hub for as long as it lives.
 */
#include "game/GameBgLayer.h"

#include <cstdio>

#include "core/Global.h"
#include "engine/render/Sprite.h"

GameBgLayer* GameBgLayer::create() {
    return eng::createObject<GameBgLayer>();
}

GameBgLayer::~GameBgLayer() {
    // The next level's layer may already have taken the hub's pointer, so it is cleared only while
    // it still names this layer.
    if (Global::hasInstance() && Global::getInstance()->gameBgLayer == this)
        Global::getInstance()->gameBgLayer = nullptr;
}

std::string GameBgLayer::backgroundFileName(int levelNumber) {
    // Level 19 divides evenly and gives 1 - 1 = 0, level 20 gives 1, and level 38 gives 2 - 1 = 1.
    const int chapter = levelNumber % 19 != 0 ? levelNumber / 19 : levelNumber / 19 - 1;
    char name[40];
    std::snprintf(name, sizeof name, "bg/backGround%d.jpg", chapter);
    return name;
}

bool GameBgLayer::init() {
    if (!Layer::init()) return false;
    Global* hub = Global::getInstance();
    hub->gameBgLayer = this;
    // A missing picture is logged by the sprite; the level plays on a black background.
    background_ = eng::Sprite::create(backgroundFileName(hub->getPassIndex()));
    if (background_) {
        background_->setPosition(640.f, 360.f);
        addChild(background_);
    }
    return true;
}
