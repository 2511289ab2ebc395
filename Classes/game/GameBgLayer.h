// The level's background: the chapter's picture, centred on the 1280 x 720 design area.
#pragma once

#include <string>

#include "engine/core/Scene.h"

namespace eng {
class Event;
class Sprite;
class Touch;
}  // namespace eng

class GameBgLayer : public eng::Layer {
public:
    static GameBgLayer* create();
    bool init() override;
    ~GameBgLayer() override;

    // "bg/backGround%d.jpg" of the chapter of level n (1..19 → 0, 20..38 → 1, ...).
    static std::string backgroundFileName(int levelNumber);

    void updateGameBG() {}
    void touchBegan(eng::Touch* touch, eng::Event* event, int id) {}
    void touchMoved(eng::Touch* touch, eng::Event* event, int id) {}
    void TouchEnded(eng::Touch* touch, eng::Event* event, int id) {}

    eng::Sprite* getBackgroundSprite() const { return background_; }

private:
    eng::Sprite* background_ = nullptr;
};
