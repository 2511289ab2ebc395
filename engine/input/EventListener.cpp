/*
 * Builds each kind of listener through one shared template, with a setup callback that changes
 * nothing and reports success, since the constructors already set the type and defaults.
 */
#include "engine/input/EventListener.h"

#include <new>

namespace eng {

namespace {
template <class T>
T* make() {
    return createObjectWith<T>([](T&) { return true; });
}
}  // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return make<EventListenerTouchOneByOne>();
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return make<EventListenerTouchAllAtOnce>();
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return make<EventListenerKeyboard>();
}

EventListenerMouse* EventListenerMouse::create() {
    return make<EventListenerMouse>();
}

}  // namespace eng
