/*
 * Attaches a virtual joystick to SDL and drives it through an opened handle, so its input arrives
 * like that of a real device. Plugging fills the handle and the instance ID, and unplugging, which
 * the destructor also does, gives both up. The handle doubles as the plugged flag: while it is
 * null, setting a button or the stick does nothing.
 */
#include "engine/platform/sdl/VirtualGamepad.h"

#include <SDL.h>

#include "engine/base/Log.h"

namespace eng {

namespace {
// The result is used as the joystick's own button number, which works because plug() lines up
// button n of the joystick with button n of the controller.
SDL_GameControllerButton sdlButton(VirtualGamepad::Button b) {
    switch (b) {
        case VirtualGamepad::Button::South:
            return SDL_CONTROLLER_BUTTON_A;
        case VirtualGamepad::Button::East:
            return SDL_CONTROLLER_BUTTON_B;
        case VirtualGamepad::Button::Back:
            return SDL_CONTROLLER_BUTTON_BACK;
        case VirtualGamepad::Button::Start:
            return SDL_CONTROLLER_BUTTON_START;
        case VirtualGamepad::Button::DpadLeft:
            return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        case VirtualGamepad::Button::DpadRight:
            return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        case VirtualGamepad::Button::DpadUp:
            return SDL_CONTROLLER_BUTTON_DPAD_UP;
        case VirtualGamepad::Button::DpadDown:
            return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        case VirtualGamepad::Button::LeftShoulder:
            return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case VirtualGamepad::Button::RightShoulder:
            return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    }
    return SDL_CONTROLLER_BUTTON_A;
}
}  // namespace

VirtualGamepad::~VirtualGamepad() {
    unplug();
}

bool VirtualGamepad::plug() {
    if (joystick_) return true;
    // With every button and axis in the masks, SDL maps the virtual joystick's button n to
    // the controller's button n, and axis n to its axis n.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
    // One low bit per input: SDL's 6 controller axes give (1 << 6) - 1 = 63, bits 0 to 5.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
    desc.name = "Virtual Gamepad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        log("VirtualGamepad: cannot attach one: %s", SDL_GetError());
        return false;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        log("VirtualGamepad: cannot open it: %s", SDL_GetError());
        // The attach has already succeeded, and unplug() would skip this device because joystick_
        // is still null, so it has to be detached here.
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    joystick_ = joystick;
    instance_ = SDL_JoystickInstanceID(joystick);
    return true;
}

// A second call, or the destructor after an explicit call, stops at the null handle.
void VirtualGamepad::unplug() {
    if (!joystick_) return;
    SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
    joystick_ = nullptr;
    // Detaching takes a device index, and indices shift as controllers come and go, so the current
    // one is looked up by the instance ID kept in plug().
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    instance_ = -1;
}

void VirtualGamepad::setButton(Button button, bool down) {
    if (joystick_)
        SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(joystick_), sdlButton(button), down ? 1 : 0);
}

void VirtualGamepad::setStickX(int value) {
    if (joystick_)
        SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), SDL_CONTROLLER_AXIS_LEFTX,
                                   Sint16(value));
}

}  // namespace eng
