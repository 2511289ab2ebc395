// Drives the players of a level from the keyboard: the left and right arrows walk, the up
// arrow jumps (the platform maps the gamepad onto the same keys). The on-screen controls of
// the in-level control layer use the same player operations; either can be dropped without
// touching the other.
//
// Acts on the live players of one player manager, and like the touch controls only on players
// whose node is not paused (a paused level ignores the keys).
#pragma once

#include "engine/core/Node.h"
#include "engine/input/KeyCode.h"

class PlayerManager;

class LevelKeyboardControl : public eng::Node {
public:
    // The manager is not owned; it must live as long as this node (both belong to one scene).
    static LevelKeyboardControl* create(PlayerManager* players);
    bool init(PlayerManager* players);

    // What one key event does (also called by the keyboard listener).
    void onKey(eng::KeyCode key, bool pressed);

private:
    PlayerManager* players_ = nullptr;
};
