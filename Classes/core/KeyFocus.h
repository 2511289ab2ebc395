// The highlight that lets a player without a mouse or a touch screen use a menu: the arrow keys
// (a gamepad's d-pad and stick) move a pulsing frame among the screen's buttons, and Enter or
// Space (a gamepad's Start or A) press the framed one. A press is the button's own tap, with
// its sound and its checks, so a key can do nothing a finger could not.
//
// The items stand in rows, in reading order: ← and → step along a row, ↑ and ↓ go to the
// neighbouring row, to its item nearest in x. Items that cannot be used now (a disabled or
// hidden button) are stepped over. The frame shows with the first key the screen gets; an
// arrow that shows it does not move it yet, while Enter presses at once the item it starts on
// (unless that cannot be used now). A press on an item that cannot be used does nothing, as a
// tap on a disabled button does. Held, ← and → repeat.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"
#include "engine/input/KeyCode.h"

namespace eng {
class DrawNode;
namespace ui {
class Button;
}  // namespace ui
}  // namespace eng

class KeyFocus : public eng::Node {
public:
    // Held ← or →: the first repeat after this long, then one every kRepeatEvery.
    static constexpr float kRepeatAfter = 0.35f;
    static constexpr float kRepeatEvery = 0.09f;

    struct Item {
        eng::Node* target = nullptr;   // framed by the highlight; not owned, it outlives the focus
        std::function<void()> press;   // what Enter does: the function a tap on it calls
        std::function<bool()> usable;  // stepped over while false; null: while the target shows
    };
    using Rows = std::vector<std::vector<Item>>;

    static KeyFocus* create() { return eng::createObject<KeyFocus>(); }
    bool init() override;

    // A button pressed as a tap presses it, usable while it is enabled and shown.
    static Item forButton(eng::ui::Button* button);
    // True when the node and every node above it are visible and not scaled to nothing.
    static bool isShown(const eng::Node* node);

    // The items; the highlight keeps its place when it still names an item.
    void setRows(Rows rows);
    const Rows& getRows() const { return rows_; }
    // Where the highlight starts when it first shows: a row and an index in it (default: the
    // first usable item of the first row).
    std::function<std::pair<int, int>()> startAt;
    // Told whenever the highlight lands on an item (the chapter wheel turns to follow it).
    std::function<void(int row, int column)> onMoved;
    // While true the keys pass and the frame hides: a panel is open over the screen in a part
    // of the tree that is not above this node (the top bar's stamina and coin panels).
    std::function<bool()> suspended;

    // The screen's keys: true when the key was the highlight's.
    bool onKey(eng::KeyCode key, bool pressed);
    // Repeats a held ← or → and keeps the frame on its item, wherever that moves.
    void update(float dt) override;

    bool isHighlightShown() const { return shown_; }
    int getRow() const { return row_; }
    int getColumn() const { return column_; }
    // The item under the highlight, or null.
    const Item* focused() const;
    eng::DrawNode* getFrame() const { return frame_; }

    KeyFocus() = default;

private:
    bool usable(int row, int column) const;
    // Shows the highlight where it was, or where it starts; true when it stands on its start.
    bool show();
    void focus(int row, int column);
    bool step(int direction);
    bool changeRow(int direction);
    void press();
    void drawFrame();

    Rows rows_;
    int row_ = -1;
    int column_ = -1;
    bool shown_ = false;
    eng::DrawNode* frame_ = nullptr;  // a child
    int held_ = 0;                    // −1 ← held, +1 → held
    float heldFor_ = 0.f;
    float nextRepeat_ = 0.f;
};
