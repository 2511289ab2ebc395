// The scene of the cave level select: the cave layer with its world and, above it, the
// controls. Every frame it updates the cave layer; every touch goes to the controls, except
// while the iris towards a cave's level list runs.
#pragma once

#include <vector>

#include "engine/core/Scene.h"

namespace eng {
class Event;
class Touch;
}  // namespace eng

class SelectPass;
class SelectPassUI;

class SelectPassScene : public eng::Scene {
public:
    static eng::Scene* createScene();
    static SelectPassScene* create(int caveIndex = 0);
    bool init(int caveIndex);

    void update(float dt) override;

    SelectPass* getSelectPass() const { return selectPass_; }
    SelectPassUI* getSelectPassUI() const { return ui_; }

    SelectPassScene() = default;

private:
    void passTouches(const std::vector<eng::Touch*>& touches, eng::Event* event, int phase);

    SelectPass* selectPass_ = nullptr;
    SelectPassUI* ui_ = nullptr;
};
