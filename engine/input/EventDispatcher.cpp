#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace eng {

namespace {

// Numbers the listeners' nodes in drawing order (later drawn = higher), walking the scene in
// the order it is drawn; nodes under an invisible one get no number, so their listeners are
// skipped. Only the wanted nodes are numbered, and the walk ends once all of them are: a key
// or touch is dispatched against a scene of thousands of nodes (a level's tiles) with a few
// listeners.
struct DrawOrder {
    std::vector<const Node*> wanted;  // sorted
    std::vector<int> number;          // per wanted node, -1 while not found
    size_t left = 0;
    int next = 0;

    explicit DrawOrder(std::vector<const Node*> nodes) : wanted(std::move(nodes)) {
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        number.assign(wanted.size(), -1);
        left = wanted.size();
    }
    int of(const Node* node) const {
        auto it = std::lower_bound(wanted.begin(), wanted.end(), node);
        return it != wanted.end() && *it == node ? number[size_t(it - wanted.begin())] : -1;
    }
    void visit(Node* node) {
        if (!left || !node->isVisible()) return;
        node->sortAllChildren();
        const auto& children = node->getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visit(children[i]);
        const int own = next++;
        auto it = std::lower_bound(wanted.begin(), wanted.end(), node);
        if (it != wanted.end() && *it == node && number[size_t(it - wanted.begin())] < 0) {
            number[size_t(it - wanted.begin())] = own;
            --left;
        }
        for (; i < children.size(); ++i) visit(children[i]);
    }
};

// Where a listener's node stands in drawing order, without walking the scene: its root (the
// running scene, or the overlay drawn above it), or null when the node is not in either or is
// under an invisible node.
const Node* drawnRoot(const Node* node, const Node* scene, const Node* overlay) {
    const Node* root = node;
    for (; node; node = node->getParent()) {
        if (!node->isVisible()) return nullptr;
        root = node;
    }
    return root == scene || root == overlay ? root : nullptr;
}

int depthOf(const Node* node) {
    int depth = 0;
    for (; node->getParent(); node = node->getParent()) ++depth;
    return depth;
}

// Whether `a` is drawn before `b` (two nodes of one tree), as a walk in drawing order would
// meet them: a node's children of negative z-order first, then the node, then the rest; and
// children in z-order, then in order of arrival, as sortAllChildren puts them.
bool drawnBefore(const Node* a, const Node* b) {
    int depthA = depthOf(a), depthB = depthOf(b);
    const Node* belowA = nullptr;  // the last node passed on the way up from a
    const Node* belowB = nullptr;
    for (; depthA > depthB; --depthA) {
        belowA = a;
        a = a->getParent();
    }
    for (; depthB > depthA; --depthB) {
        belowB = b;
        b = b->getParent();
    }
    if (a == b) {
        if (belowA) return belowA->getLocalZOrder() < 0;   // b holds a
        if (belowB) return belowB->getLocalZOrder() >= 0;  // a holds b
        return false;                                      // the same node
    }
    while (a->getParent() != b->getParent()) {
        a = a->getParent();
        b = b->getParent();
    }
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

DrawOrder drawOrder(std::vector<const Node*> nodes) {
    DrawOrder order(std::move(nodes));
    Director* director = Director::getInstanceIfExists();
    if (!director) return order;
    if (Node* scene = director->getRunningScene()) order.visit(scene);
    // The overlay is drawn above the scene, so its listeners are asked first.
    if (Node* overlay = director->getOverlayNode()) order.visit(overlay);
    return order;
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

void EventDispatcher::keep(EventListener* listener) {
    // Removed and added again within one dispatch: it is still in the list, just un-remove it.
    auto pending = std::find(pendingRemoval_.begin(), pendingRemoval_.end(), listener);
    if (pending != pendingRemoval_.end()) {
        pendingRemoval_.erase(pending);
        return;
    }
    listener->retain();
    listeners_.push_back(listener);
}

void EventDispatcher::flushRemovals() {
    if (dispatching_ > 0) return;
    std::vector<EventListener*> removed;
    removed.swap(pendingRemoval_);
    for (EventListener* l : removed) {
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
        l->release();
    }
}

EventDispatcher::~EventDispatcher() {
    dispatching_ = 0;
    removeAllEventListeners();
    activeTouches_.clear();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    ENG_ASSERT_MAIN_THREAD("adding a listener");
    if (!listener || !node) {
        log("EventDispatcher: a scene-graph listener needs a listener and a node");
        return;
    }
    if (listener->registered_) {
        log("EventDispatcher: the listener is already registered");
        return;
    }
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    keep(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    ENG_ASSERT_MAIN_THREAD("adding a listener");
    if (!listener) {
        log("EventDispatcher: null listener");
        return;
    }
    if (listener->registered_) {
        log("EventDispatcher: the listener is already registered");
        return;
    }
    if (priority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; using 1");
        priority = 1;
    }
    listener->registered_ = true;
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    keep(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listener->registered_ = false;
    listener->node_ = nullptr;
    if (auto* one = dynamic_cast<EventListenerTouchOneByOne*>(listener)) one->claimedTouches.clear();
    if (dispatching_ > 0) {
        // A dispatch in progress holds the listener in its ordered list: release it after.
        pendingRemoval_.push_back(listener);
        return;
    }
    listeners_.erase(it);
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    std::vector<EventListener*> matching;
    for (EventListener* l : listeners_)
        if (l->registered_ && l->node_ == node) matching.push_back(l);
    for (EventListener* l : matching) removeEventListener(l);
    if (recursive)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> all = listeners_;
    for (EventListener* l : all) removeEventListener(l);
    flushRemovals();
}

bool EventDispatcher::isListenerActive(const EventListener* listener) const {
    return listener->registered_ && listener->enabled_;
}

std::vector<EventListener*> EventDispatcher::orderedListeners(EventListener::Type type) const {
    std::vector<EventListener*> fixedLow, sceneGraph, fixedHigh;
    bool anySceneGraph = false;
    for (EventListener* l : listeners_) {
        if (l->type_ != type || !isListenerActive(l)) continue;
        if (l->node_) {
            anySceneGraph = true;
            sceneGraph.push_back(l);
        } else if (l->fixedPriority_ < 0) {
            fixedLow.push_back(l);
        } else {
            fixedHigh.push_back(l);
        }
    }
    if (anySceneGraph) {
        // Only nodes of the running scene or the overlay, visible all the way up, running
        // and not paused, take part; the node drawn on top is asked first. Each node is placed
        // by its way up to its root (a few parents), not by walking the whole scene, which a
        // key held down would otherwise do every frame.
        Director* director = Director::getInstanceIfExists();
        const Node* scene = director ? director->getRunningScene() : nullptr;
        const Node* overlay = director ? director->getOverlayNode() : nullptr;
        std::vector<std::pair<const Node*, EventListener*>> ranked;  // root, listener
        for (EventListener* l : sceneGraph) {
            const Node* root = drawnRoot(l->node_, scene, overlay);
            if (!root || !l->node_->isRunning() || l->node_->isPaused()) continue;
            ranked.emplace_back(root, l);
        }
        // Listeners of one node keep the order they were added in.
        std::stable_sort(ranked.begin(), ranked.end(), [overlay](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first == overlay;
            return drawnBefore(b.second->node_, a.second->node_);
        });
        sceneGraph.clear();
        for (auto& r : ranked) sceneGraph.push_back(r.second);
    }
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->fixedPriority_ < b->fixedPriority_;
    };
    std::stable_sort(fixedLow.begin(), fixedLow.end(), byPriority);
    std::stable_sort(fixedHigh.begin(), fixedHigh.end(), byPriority);
    std::vector<EventListener*> out;
    out.reserve(fixedLow.size() + sceneGraph.size() + fixedHigh.size());
    out.insert(out.end(), fixedLow.begin(), fixedLow.end());
    out.insert(out.end(), sceneGraph.begin(), sceneGraph.end());
    out.insert(out.end(), fixedHigh.begin(), fixedHigh.end());
    return out;
}

void EventDispatcher::dispatchTouches(EventTouch::EventCode code,
                                      const std::vector<std::pair<int, Vec2>>& points) {
    std::vector<Touch*> touches;
    for (const auto& [id, location] : points) {
        auto it = activeTouches_.find(id);
        if (code == EventTouch::EventCode::BEGAN) {
            if (it != activeTouches_.end()) {
                // A began for a touch we still track: the end was lost; start over.
                for (EventListener* l : listeners_)
                    if (auto* one = dynamic_cast<EventListenerTouchOneByOne*>(l))
                        std::erase(one->claimedTouches, it->second.get());
                activeTouches_.erase(it);
            }
            auto& touch = activeTouches_[id];
            touch = std::make_unique<Touch>(id, location);
            touches.push_back(touch.get());
        } else if (it != activeTouches_.end()) {
            it->second->moveTo(location);
            touches.push_back(it->second.get());
        }
    }
    if (touches.empty()) return;
    if (enabled_) {
        EventTouch event(code, touches);
        dispatchTouchEvent(&event);
    }
    if (code == EventTouch::EventCode::ENDED || code == EventTouch::EventCode::CANCELLED) {
        for (Touch* t : touches) {
            for (EventListener* l : listeners_)
                if (auto* one = dynamic_cast<EventListenerTouchOneByOne*>(l))
                    std::erase(one->claimedTouches, t);
            activeTouches_.erase(t->getId());  // the record goes with it
        }
    }
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    ++dispatching_;
    const auto code = event->getEventCode();
    std::vector<Touch*> unswallowed;
    for (Touch* touch : event->getTouches()) {
        // Each touch meets the screen as the touches before it left it: a finger lifted in the
        // same frame as one that opened a dialog is already under the dialog.
        const std::vector<EventListener*> oneByOne = orderedListeners(EventListener::Type::TouchOneByOne);
        bool swallowed = false;
        bool covered = false;  // a modal listener came before the one that claimed the touch
        for (EventListener* base : oneByOne) {
            if (event->isStopped()) break;
            // Re-checked per call: an earlier callback may have removed or disabled it.
            if (!isListenerActive(base)) continue;
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            bool handled = false;
            if (code == EventTouch::EventCode::BEGAN) {
                if (l->onTouchBegan && l->onTouchBegan(touch, event) && l->registered_) {
                    l->claimedTouches.push_back(touch);
                    handled = true;
                }
            } else {
                auto it = std::find(l->claimedTouches.begin(), l->claimedTouches.end(), touch);
                if (it != l->claimedTouches.end()) {
                    handled = true;
                    if (code == EventTouch::EventCode::MOVED) {
                        if (l->onTouchMoved) l->onTouchMoved(touch, event);
                    } else {
                        l->claimedTouches.erase(it);
                        if (code == EventTouch::EventCode::ENDED && !covered) {
                            if (l->onTouchEnded) l->onTouchEnded(touch, event);
                        } else if (l->onTouchCancelled) {
                            l->onTouchCancelled(touch, event);
                        }
                    }
                } else if (l->isModal()) {
                    covered = true;
                }
            }
            if (handled && l->isSwallowTouches()) {
                swallowed = true;
                break;
            }
        }
        if (!swallowed) unswallowed.push_back(touch);
    }

    if (!unswallowed.empty() && !event->isStopped()) {
        std::vector<EventListener*> allAtOnce = orderedListeners(EventListener::Type::TouchAllAtOnce);
        for (EventListener* base : allAtOnce) {
            if (event->isStopped()) break;
            if (!isListenerActive(base)) continue;
            auto* l = static_cast<EventListenerTouchAllAtOnce*>(base);
            switch (code) {
                case EventTouch::EventCode::BEGAN:
                    if (l->onTouchesBegan) l->onTouchesBegan(unswallowed, event);
                    break;
                case EventTouch::EventCode::MOVED:
                    if (l->onTouchesMoved) l->onTouchesMoved(unswallowed, event);
                    break;
                case EventTouch::EventCode::ENDED:
                    if (l->onTouchesEnded) l->onTouchesEnded(unswallowed, event);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (l->onTouchesCancelled) l->onTouchesCancelled(unswallowed, event);
                    break;
            }
        }
    }
    --dispatching_;
    flushRemovals();
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    EventKeyboard event(key, pressed);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchScroll(float scrollX, float scrollY) {
    EventMouse event(scrollX, scrollY);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event || !enabled_) return;
    if (event->getType() == Event::Type::Touch) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }
    if (event->getType() == Event::Type::Mouse) {
        auto* mouseEvent = static_cast<EventMouse*>(event);
        // The wheel belongs to the pointer as much as its buttons do: a modal touch listener (a
        // dialog) holds it back from every listener drawn below it, as it holds back touches.
        auto isModalTouch = [this](const EventListener* l) {
            return l->type_ == EventListener::Type::TouchOneByOne && isListenerActive(l) && l->node_ &&
                   static_cast<const EventListenerTouchOneByOne*>(l)->isModal();
        };
        std::vector<const Node*> nodes;
        for (const EventListener* l : listeners_)
            if (l->node_ && (isModalTouch(l) || l->type_ == EventListener::Type::Mouse))
                nodes.push_back(l->node_);
        const DrawOrder order = drawOrder(std::move(nodes));
        int cover = -1;
        for (const EventListener* l : listeners_)
            if (isModalTouch(l) && l->node_->isRunning() && !l->node_->isPaused())
                cover = std::max(cover, order.of(l->node_));
        ++dispatching_;
        for (EventListener* base : orderedListeners(EventListener::Type::Mouse)) {
            if (event->isStopped()) break;
            if (!isListenerActive(base)) continue;
            if (base->node_ && order.of(base->node_) < cover) continue;
            auto* l = static_cast<EventListenerMouse*>(base);
            if (l->onMouseScroll) l->onMouseScroll(mouseEvent->getScrollX(), mouseEvent->getScrollY(), event);
        }
        --dispatching_;
        flushRemovals();
        return;
    }
    auto* keyEvent = static_cast<EventKeyboard*>(event);
    ++dispatching_;
    for (EventListener* base : orderedListeners(EventListener::Type::Keyboard)) {
        if (event->isStopped()) break;
        if (!isListenerActive(base)) continue;
        auto* l = static_cast<EventListenerKeyboard*>(base);
        if (keyEvent->isPressed()) {
            if (l->onKeyPressed) l->onKeyPressed(keyEvent->getKeyCode(), event);
        } else if (l->onKeyReleased) {
            l->onKeyReleased(keyEvent->getKeyCode(), event);
        }
    }
    --dispatching_;
    flushRemovals();
}

}  // namespace eng
