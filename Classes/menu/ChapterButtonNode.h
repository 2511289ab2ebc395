// One level on the rim of the chapter wheel: for an unlocked level a button with the level's
// number and its stars (gold for those earned), for a locked one a lock and three grey stars.
// Pressing the button makes it the hub's level and asks the wheel to open the confirmation
// panel (panel id 7).
#pragma once

#include <array>
#include <functional>

#include "engine/core/Node.h"

namespace eng {
class LabelAtlas;
class Ref;
class Sprite;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class ChapterButtonNode : public eng::Node {
public:
    static constexpr int kConfirmPanel = 7;

    static ChapterButtonNode* create(const eng::Vec2& position, float angle, int levelIndex) {
        return eng::createObject<ChapterButtonNode>(position, angle, levelIndex);
    }
    bool init(const eng::Vec2& position, float angle, int levelIndex);

    void setScreenShotFunc(std::function<void(int)> func) { openPanel_ = std::move(func); }
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);

    int getLevelIndex() const { return levelIndex_; }
    // Null for a locked level.
    eng::ui::Button* getButton() const { return button_; }
    const std::array<eng::Sprite*, 3>& getStars() const { return stars_; }
    eng::LabelAtlas* getNumberLabel() const { return number_; }
    // How many gold stars it shows.
    int shownStars() const { return shownStars_; }

private:
    void createLabelNum();

    int levelIndex_ = 0;
    eng::ui::Button* button_ = nullptr;
    std::array<eng::Sprite*, 3> stars_{};
    eng::LabelAtlas* number_ = nullptr;
    int shownStars_ = 0;
    std::function<void(int)> openPanel_;
};
