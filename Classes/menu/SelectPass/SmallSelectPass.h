// The level list of one cave: a grid of level buttons over the cave's board. Releasing an
// unlocked level's button starts that level; a locked level shows a lock, as on the chapter
// wheel, and takes no touches. On the keyboard (and a gamepad) the arrows move a pulsing
// choice among the open levels and Enter starts it; Esc or the back button go back to the cave.
#pragma once

#include <vector>

#include "engine/core/Scene.h"
#include "engine/input/KeyCode.h"

namespace eng {
class Ref;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class SmallSelectPass : public eng::Layer {
public:
    static constexpr int kColumns = 5;
    static constexpr float kSpacingX = 200.f;
    static constexpr float kSpacingY = 134.f;
    static constexpr float kFirstX = 240.f;
    static constexpr float kFirstY = 530.f;

    static eng::Scene* scene(int caveIndex);
    static SmallSelectPass* create(int caveIndex);
    bool init(int caveIndex);

    // Level numbers (from 1) of the cave, in grid order.
    static std::vector<int> levelsOfCave(int caveIndex);
    // The button of a level of this cave, or null (locked levels have none that reacts).
    eng::ui::Button* getLevelButton(int level) const;
    eng::ui::Button* getBackButton() const { return back_; }
    // The level the keys would start now, or 0 when the cave has no open level.
    int getSelectedLevel() const;

    SmallSelectPass() = default;

private:
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    bool onKey(eng::KeyCode key, bool pressed);
    void select(int index);
    void startLevel(int level);
    void goBack();

    int caveIndex_ = 0;
    std::vector<std::pair<int, eng::ui::Button*>> buttons_;  // the open levels, in grid order
    eng::ui::Button* back_ = nullptr;
    int selected_ = -1;  // index into buttons_
    bool leaving_ = false;
};
