// Helpers for tests of the menu screens and panels: a level fixture (fresh data directory, hub,
// director and recording audio) with a recording host, taps and keys that go through the
// director's input queue like live input, and direct access to the save file.
#pragma once

#include <string>

#include "core/MyJniClass.h"
#include "core/MySqilteObjec.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "host/RecordingHost.h"
#include "menu/SelectPassRotate.h"
#include "tests/game/core/HubTestSupport.h"
#include "tests/game/game/LevelTestSupport.h"
#include "tests/support/NodeSearch.h"

namespace menutest {

class MenuFixture : public leveltest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        MyJniClass::setHostBridge(&host);
        savePath = eng::FileUtils::getInstance()->getWritablePath() + MySqilteObjec::kFileName;
    }
    void TearDown() override {
        LevelFixture::TearDown();
        MyJniClass::setHostBridge(nullptr);
    }

    eng::Director* director() const { return eng::Director::getInstance(); }
    eng::Scene* running() const { return director()->getRunningScene(); }
    // Runs a scene (the swap happens in the next frame) and runs that frame.
    void run(eng::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        director()->runWithScene(scene);
        step();
    }
    // Frames of `seconds` at 1/60 s, rounded up.
    static int frames(float seconds) { return int(seconds * 60.f + 0.999f); }

    // Runs the chapter wheel's scene for one frame and returns the wheel (null when it cannot be
    // built).
    SelectPassRotate* openWheel();
    // Runs a new empty scene and returns it (for panels opened on their own).
    eng::Scene* runEmptyScene() {
        eng::Scene* scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
        return scene;
    }
    void touch(eng::Director::TouchPhase phase, eng::Vec2 at, int id = 0) {
        eng::Director::getInstance()->queueTouch(phase, id, at);
    }
    // A finger down and up at one point, one frame each.
    void tap(eng::Vec2 at, int id = 0) {
        touch(eng::Director::TouchPhase::Began, at, id);
        step();
        touch(eng::Director::TouchPhase::Ended, at, id);
        step();
    }
    void press(eng::KeyCode code) {
        key(code, true);
        key(code, false);
    }
    // Sets a keyAndValue counter in the hub's cache and the save file at once.
    void setCounter(const std::string& name, int value) {
        Global::SaveBracket save;
        save->setIntDataValue("keyAndValue", name, value, "", "");
    }
    std::string counter(const std::string& name) const { return hubtest::counterValue(savePath, name); }
    std::string levelColumn(int index, const std::string& column) const {
        return hubtest::queryOne(
            savePath, "select " + column + " from passData where passNum = '" + std::to_string(index) + "'");
    }

    RecordingHost host;
    std::string savePath;
};

// The world position of a node's anchor.
inline eng::Vec2 worldOf(const eng::Node* node) {
    return node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                             : node->getPosition();
}

using testenv::countNodes;
using testenv::findNode;

inline SelectPassRotate* MenuFixture::openWheel() {
    eng::Scene* scene = SelectPassRotate::scene();
    if (!scene) return nullptr;
    director()->runWithScene(scene);
    step();
    return findNode<SelectPassRotate>(scene);
}

}  // namespace menutest
