// The pause panel: back to the chapter wheel, or resume. Esc and Enter resume, as the resume
// button does.
#pragma once

#include <functional>

#include "engine/core/Scene.h"

namespace eng {
class Ref;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class GamePause : public eng::Layer {
public:
    static GamePause* create() { return eng::createObject<GamePause>(); }
    bool init() override;

    // Set by the creator; the resume button calls it, then the panel removes itself.
    std::function<void()> resumeCallback;

    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    void resume();
    eng::ui::Button* getMenuButton() const { return menu_; }
    eng::ui::Button* getResumeButton() const { return resume_; }

private:
    eng::ui::Button* menu_ = nullptr;
    eng::ui::Button* resume_ = nullptr;
    bool closing_ = false;
};
