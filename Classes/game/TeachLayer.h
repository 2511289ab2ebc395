// The help card of the first levels: a dimmed screen with a board, the instruction picture of
// one level ("teachLayer/teachInfo%d.png") and a confirm button that closes it; Esc and Enter
// close it too. While it is up it swallows every touch, so the on-screen controls below do
// nothing; the level goes on underneath, and the keys that steer still do.
//
// The control layer adds one when levels 1 to 4 start and again when their help button is
// released, with the index passIndex - 1.
#pragma once

#include "engine/core/Scene.h"

namespace eng {
class Node;
class Ref;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

class TeachLayer : public eng::Layer {
public:
    static constexpr int kFirstLevel = 1;
    static constexpr int kLastLevel = 4;

    // index 0 to 3: the card of levels 1 to 4.
    static TeachLayer* create(int index);
    bool init(int index);

    // Whether level n (1-based) has a help card.
    static bool hasCardForLevel(int levelNumber) {
        return levelNumber >= kFirstLevel && levelNumber <= kLastLevel;
    }

    // The button's touch callback: touch ended closes the card.
    void buttonCallBack(eng::Ref* sender, eng::ui::TouchEventType type);
    // Closes the card (once): its button, Esc or Enter.
    void close();

    int getIndex() const { return index_; }
    eng::ui::Button* getConfirmButton() const { return button_; }
    eng::Node* getCard() const { return card_; }

private:
    int index_ = 0;
    eng::ui::Button* button_ = nullptr;
    eng::Node* card_ = nullptr;
    bool closing_ = false;
};
