// Keys the game can see. ESCAPE doubles as the device back key.
#pragma once

namespace eng {

enum class KeyCode {
    NONE,
    LEFT_ARROW,
    RIGHT_ARROW,
    UP_ARROW,
    DOWN_ARROW,
    SPACE,
    ENTER,
    ESCAPE,
    BACK = ESCAPE,
    A,
    D,
    W,
    S,
    P,
    R,
    F3,
    F11,
    // Sound: mute and volume down / up.
    M,
    MINUS,
    EQUALS,
    // A game controller's shoulder buttons.
    PAD_LEFT_SHOULDER,
    PAD_RIGHT_SHOULDER,
    // A game controller's d-pad up and down: they move a menu's highlight between rows, and
    // are kept apart from the arrows so a d-pad pressed on a diagonal never jumps in a level.
    PAD_UP,
    PAD_DOWN,
};

}  // namespace eng
