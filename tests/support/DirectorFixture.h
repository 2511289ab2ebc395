// A fresh director with a running empty scene for each test; torn down afterwards so every
// node, timer, action and listener of the test is released (ASan/LSan check that).
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"

namespace testenv {

inline constexpr float kFrameDt = 1.f / 60.f;

class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director = eng::Director::getInstance();
        scene = eng::Scene::create();
        director->runWithScene(scene);
    }
    void TearDown() override { eng::Director::destroyInstance(); }

    void step(int frames = 1, float dt = kFrameDt) {
        for (int i = 0; i < frames; ++i) director->stepFrame(dt);
    }

    eng::Director* director = nullptr;
    eng::Scene* scene = nullptr;
};

}  // namespace testenv
