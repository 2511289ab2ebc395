// Helpers for tests of the level's control layer and its result screens: the menu fixture
// (fresh hub, data directory, director, recording audio and host) plus stamina that the spend
// of a level start takes as it is, and stepping until something happens.
#pragma once

#include <functional>

#include "core/Global.h"
#include "engine/base/Clock.h"
#include "engine/core/Director.h"
#include "game/GameScene.h"
#include "tests/game/menu/MenuTestSupport.h"

namespace hudtest {

class HudFixture : public menutest::MenuFixture {
protected:
    // Stamina in the hub and the save file; the count left the cap a moment ago, so the spend
    // of a level start credits no regenerated points.
    void setStamina(int stamina) {
        Global* hub = Global::getInstance();
        hub->bodyPowerNum = stamina;
        hub->bodyPowerTimeStarted = true;
        setCounter("bodyPowerNum", stamina);
        setCounter("LastTimeForBody", int(eng::clock().nowSeconds()));
    }
    // Steps frames until done() holds, at most maxFrames; false when it never did.
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    eng::Scene* running() const { return eng::Director::getInstance()->getRunningScene(); }
    // The level scene that is running, if the running scene is one.
    GameScene* runningLevel() const { return menutest::findNode<GameScene>(running()); }
};

}  // namespace hudtest
