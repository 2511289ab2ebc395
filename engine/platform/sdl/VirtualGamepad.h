// A game controller that exists only in software (SDL's virtual joystick): plugged in and out
// and pressed like a real one, so the platform's gamepad handling can be driven without a
// device (tests, demonstrations). Needs the platform's window open (SDL's controller support
// started).
#pragma once

namespace eng {

class VirtualGamepad {
public:
    enum class Button {
        South,
        East,
        Back,
        Start,
        DpadLeft,
        DpadRight,
        DpadUp,
        DpadDown,
        LeftShoulder,
        RightShoulder
    };

    VirtualGamepad() = default;
    ~VirtualGamepad();
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    // False (and one log line) when SDL cannot make one.
    bool plug();
    void unplug();
    bool isPlugged() const { return joystick_ != nullptr; }
    // The platform sees the change with its next events.
    void setButton(Button button, bool down);
    // The left stick's horizontal axis, -32768 to 32767.
    void setStickX(int value);

private:
    void* joystick_ = nullptr;
    int instance_ = -1;
};

}  // namespace eng
