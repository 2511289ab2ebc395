// Events handed to listeners.
#pragma once

#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace eng {

class Event {
public:
    enum class Type { Touch, Keyboard, Mouse };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;
    Type getType() const { return type_; }
    // Stops the event from reaching further listeners.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

private:
    Type type_;
    bool stopped_ = false;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };
    EventTouch(EventCode code, std::vector<Touch*> touches)
        : Event(Type::Touch), code_(code), touches_(std::move(touches)) {}
    EventCode getEventCode() const { return code_; }
    const std::vector<Touch*>& getTouches() const { return touches_; }

private:
    EventCode code_;
    std::vector<Touch*> touches_;
};

class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode key, bool pressed) : Event(Type::Keyboard), key_(key), pressed_(pressed) {}
    KeyCode getKeyCode() const { return key_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode key_;
    bool pressed_;
};

// A turn of the mouse wheel: y > 0 away from the player (up), x > 0 to the right, in notches.
class EventMouse : public Event {
public:
    EventMouse(float scrollX, float scrollY) : Event(Type::Mouse), scrollX_(scrollX), scrollY_(scrollY) {}
    float getScrollX() const { return scrollX_; }
    float getScrollY() const { return scrollY_; }

private:
    float scrollX_;
    float scrollY_;
};

}  // namespace eng
