// What the three result screens share: the panel that pops up with a bounce, and the way back
// to the chapter wheel.
#pragma once

#include <string>

namespace eng {
class Node;
namespace ui {
class Button;
}
}  // namespace eng

namespace result {

// The fail and pause screens' panel on owner: the backing (left out when null) with the title
// picture above and the two buttons side by side below, in a box at (690, 360) that grows from
// nothing with a bounce in 0.25 s.
void addPopUpPanel(eng::Node* owner, eng::Node* backing, const std::string& titleFile, eng::ui::Button* left,
                   eng::ui::Button* right);

// Replaces the running scene with the chapter wheel (unless a change is already pending).
void backToWheel();
// Restarts the running level, or opens the stamina panel on owner when it cannot be paid.
void restartLevel(eng::Node* owner);

}  // namespace result
