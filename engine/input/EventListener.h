// Listeners. A listener registered with scene-graph priority belongs to a node: it is asked in
// drawing order from the top (the node drawn last first), gets nothing while its node is
// invisible (or has an invisible ancestor), paused or not running, and is removed with the node.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/input/Event.h"

namespace eng {

class Node;

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard, Mouse };
    Type getType() const { return type_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
};

// Single touch: a listener claims a touch by returning true from onTouchBegan and then gets
// its moved/ended/cancelled. With swallowing on, a claimed touch reaches no lower listener.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    // A modal listener takes every touch that begins while it is active (a dialog over the
    // screen). A touch that a listener beneath it claimed before it came ends there as
    // cancelled, not ended: what the dialog covers does not act on a finger lifted over it.
    // The mouse wheel, the pointer's too, reaches nothing the dialog covers either.
    void setModal(bool modal) { modal_ = modal; }
    bool isModal() const { return modal_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // Touches this listener claimed and that have not ended yet.
    std::vector<Touch*> claimedTouches;

    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

private:
    bool swallow_ = false;
    bool modal_ = false;
};

// All at once: gets every touch of the event that no single-touch listener swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static EventListenerTouchAllAtOnce* create();
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

    EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

// The mouse wheel (button presses arrive as touch id 0).
class EventListenerMouse : public EventListener {
public:
    static EventListenerMouse* create();
    std::function<void(float scrollX, float scrollY, Event*)> onMouseScroll;

    EventListenerMouse() : EventListener(Type::Mouse) {}
};

}  // namespace eng
