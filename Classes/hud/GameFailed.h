// The fail screen: back to the chapter wheel, or the level again (3 stamina unless unlimited,
// the stamina panel when short). Esc goes back to the wheel, Enter restarts.
#pragma once

#include "engine/core/Scene.h"

namespace eng {
class Ref;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class GameFailed : public eng::Layer {
public:
    static GameFailed* create() { return eng::createObject<GameFailed>(); }
    bool init() override;
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    eng::ui::Button* getMenuButton() const { return menu_; }
    eng::ui::Button* getRestartButton() const { return restart_; }

private:
    eng::ui::Button* menu_ = nullptr;
    eng::ui::Button* restart_ = nullptr;
};
