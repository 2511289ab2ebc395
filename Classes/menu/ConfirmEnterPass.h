// The panel between choosing a level and playing it: the level's number, a small preview of
// its map and the start button. Starting costs 3 stamina unless unlimited stamina is on; with
// too little stamina the start button opens the stamina panel over this one. A touch released
// anywhere outside the start button closes the panel.
//
// Keys: Enter starts the level as the start button does; Esc closes the panel.
#pragma once

#include <functional>

#include "engine/core/Scene.h"

namespace eng {
class Ref;
class TMXTiledMap;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class ConfirmEnterPass : public eng::Layer {
public:
    static ConfirmEnterPass* create(int level) { return eng::createObject<ConfirmEnterPass>(level); }
    bool init(int level);

    // Run when the panel closes without starting a level (the wheel brings itself back).
    void setCloseScreenShot(std::function<void()> callback) { close_ = std::move(callback); }
    void closeSelfLayer();
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    // What the start button does when released.
    void dealStart();

    int getLevel() const { return level_; }
    eng::Node* getContainer() const { return container_; }
    eng::ui::Button* getStartButton() const { return start_; }
    // Null when the level file could not be read.
    eng::TMXTiledMap* getPreviewMap() const { return preview_; }
    // The preview's size against the level's 1280 x 720.
    static constexpr float kPreviewScale = 0.28f;

private:
    void initDataRes();

    int level_ = 0;
    std::function<void()> close_;
    eng::Node* container_ = nullptr;
    eng::ui::Button* start_ = nullptr;
    eng::TMXTiledMap* preview_ = nullptr;
    bool closing_ = false;
};
