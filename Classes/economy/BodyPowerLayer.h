// The stamina panel: refills stamina to the cap for 800 coins. Opened over a screen whose level
// start found too little stamina, and from the top bar's stamina "+"; the opener adds it as a
// child, and it removes itself when closed (the close button or the back key).
#pragma once

#include "engine/core/Scene.h"

namespace eng {
class Ref;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class BodyPowerLayer : public eng::Layer {
public:
    static constexpr int kRefillPrice = 800;
    // Every opener adds the panel with this name, so a second tap adds no second panel.
    static constexpr const char* kName = "bodyPowerLayer";

    static BodyPowerLayer* create() { return eng::createObject<BodyPowerLayer>(); }
    // Adds a new panel to owner unless one is already open there; returns the open panel.
    static BodyPowerLayer* openOn(eng::Node* owner);
    bool init() override;

    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    // The purchase itself: 800 coins for the cap added to the count and capped, so it always
    // ends full. False (nothing changes) when the save database refuses.
    bool dealBuyPack();
    void close();

    eng::Node* getContainer() const { return container_; }
    eng::ui::Button* getRefillButton() const { return refill_; }
    eng::ui::Button* getCloseButton() const { return close_; }

private:
    void initData();

    eng::Node* container_ = nullptr;
    eng::ui::Button* refill_ = nullptr;
    eng::ui::Button* close_ = nullptr;
    bool closing_ = false;
};
