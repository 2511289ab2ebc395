// Level files as the game plays them: the file stands in for level 1, the level scene builds
// its terrain and every level object from it, and two seconds are played with the player
// walking right and jumping. Box2D assertions and the game's own checks end the run.
#include "core/Global.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/KeyCode.h"
#include "fuzz/support/FuzzSupport.h"
#include "game/GameScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    fuzz::writeAsset("map/level1.tmx", data, size);
    Global* hub = Global::getInstance();
    hub->setPassIndex(1);
    eng::Director* director = eng::Director::getInstance();
    if (eng::Scene* scene = GameScene::scene()) {
        director->replaceScene(scene);
        director->queueKey(eng::KeyCode::RIGHT_ARROW, true);
        for (int frame = 0; frame < 120; ++frame) {
            if (frame % 30 == 5) director->queueKey(eng::KeyCode::UP_ARROW, true);
            if (frame % 30 == 15) director->queueKey(eng::KeyCode::UP_ARROW, false);
            fuzz::stepFrames(1);
        }
        director->queueKey(eng::KeyCode::RIGHT_ARROW, false);
    }
    fuzz::endRun();
    return 0;
}
