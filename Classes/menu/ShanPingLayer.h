// The splash: one picture for a fixed time, then the loading screen. The first scene of the
// game.
#pragma once

#include "engine/core/Scene.h"

class ShanPingLayer : public eng::Layer {
public:
    static constexpr float kSeconds = 2.88f;

    static eng::Scene* scene();
    static ShanPingLayer* create();
    bool init() override;
};
