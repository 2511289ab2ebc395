// Routes touch and key events to listeners. Single-touch listeners come first, then all-at-once
// ones. Within a kind: negative fixed priorities (low to high), then scene-graph listeners
// (from the node drawn on top down), then positive fixed priorities (low to high).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/input/EventListener.h"

namespace eng {

class Node;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();

    // The listener is retained; it belongs to the node and is removed with it.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Fixed priority (not 0): lower values are asked first; not tied to a node.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Touch input by touch id, in design coordinates. Touch objects live here between
    // began and ended/cancelled.
    void dispatchTouches(EventTouch::EventCode code, const std::vector<std::pair<int, Vec2>>& points);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchScroll(float scrollX, float scrollY);
    void dispatchEvent(Event* event);

    size_t listenerCount() const { return listeners_.size(); }

private:
    bool isListenerActive(const EventListener* listener) const;
    void keep(EventListener* listener);
    void flushRemovals();
    std::vector<EventListener*> orderedListeners(EventListener::Type type) const;
    void dispatchTouchEvent(EventTouch* event);

    std::vector<EventListener*> listeners_;
    std::map<int, std::unique_ptr<Touch>> activeTouches_;
    bool enabled_ = true;
    int dispatching_ = 0;
    std::vector<EventListener*> pendingRemoval_;
};

}  // namespace eng
