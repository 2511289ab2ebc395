// What the three result screens share: the container that pops up with a bounce, and the way
// back to the chapter wheel.
#pragma once

namespace eng {
class Node;
}

namespace result {

// Replaces the running scene with the chapter wheel (unless a change is already pending).
void backToWheel();
// Restarts the running level, or opens the stamina panel on owner when it cannot be paid.
void restartLevel(eng::Node* owner);

}  // namespace result
