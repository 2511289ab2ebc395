/*
 * A scene-graph node keeps an owning tree: a parent retains its children, while a child holds only
 * a plain pointer back. The running flag, set by onEnter and cleared by onExit, combines with the
 * node's own paused flag to decide whether its timers and actions run. Timers and actions live in
 * a scheduler and an action manager that each node retains and addresses with itself as the
 * target. Opacity and colour are pushed down the tree when they change, whereas transforms are
 * rebuilt on demand and cached. Lifecycle callbacks may alter the tree, so the loops that call
 * them work on retained copies of the child list.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/core/Action.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"

namespace eng {

namespace {
// Insertion order across the whole process breaks z-order ties deterministically.
unsigned g_orderOfArrival = 0;
constexpr float kPi = 3.14159265358979f;
}  // namespace

Node::Node() {
    ENG_ASSERT_MAIN_THREAD("making a node");
    Director* director = Director::getInstance();
    scheduler_ = director->getScheduler();
    actionManager_ = director->getActionManager();
    // Both managers are retained so that the destructor can still call them after the director has
    // gone.
    scheduler_->retain();
    actionManager_->retain();
}

Node::~Node() {
    // A child may outlive this node through someone else's reference, so its parent pointer is
    // cleared before this node's reference is dropped.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    // Asking only for an existing director keeps a node that dies at shutdown from creating a new
    // one.
    if (Director* director = Director::getInstanceIfExists())
        director->getEventDispatcher()->removeEventListenersForTarget(this);
    // Timer functions capture the node's raw pointer, as in scheduleUpdateWithPriority, so none
    // may stay scheduled once the node is gone.
    scheduler_->unscheduleAllForTarget(this);
    actionManager_->removeAllActionsFromTarget(this);
    scheduler_->release();
    actionManager_->release();
}

Node* Node::create() {
    return createObject<Node>();
}

bool Node::init() {
    return true;
}

// ---------------------------------------------------------------- children

void Node::addChild(Node* child) {
    // The child's stored z-order is reused; a null child is passed on with 0 so that the next
    // overload logs it.
    addChild(child, child ? child->localZOrder_ : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    ENG_ASSERT_MAIN_THREAD("Node::addChild");
    if (!child) {
        log("Node::addChild: null child");
        return;
    }
    if (child->parent_) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    if (child == this) {
        log("Node::addChild: a node cannot be its own child");
        return;
    }
    // The child is linked in before anything else, so its callbacks already see this node as their
    // parent.
    insertChild(child, localZOrder);
    if (cascadeOpacity_) child->updateDisplayedOpacity(displayedOpacity_);
    if (cascadeColor_) child->updateDisplayedColor(displayedColor_);
    if (running_) {
        child->onEnter();
        // onEnter may have removed the child or taken this node off stage, so both are checked
        // again before the second callback.
        if (child->parent_ == this && running_) child->onEnterTransitionDidFinish();
    }
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child) child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->name_ = name;
    addChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = ++g_orderOfArrival;
    children_.push_back(child);
    // Sorting is put off until sortAllChildren, so adding many children in a row costs one sort
    // rather than one for each.
    childrenSorted_ = false;
}

Node* Node::getChildByTag(int tag) const {
    // Only direct children are searched, and when several share a tag the first in the current
    // list order wins.
    for (Node* c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    // A node that is not a direct child is ignored silently.
    if (it == children_.end()) return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
    // Keep the child alive through its exit callbacks, which may touch the tree.
    child->retain();
    // The exit callbacks run while the child is still linked, so they can still reach the parent
    // and the scene.
    if (running_ && child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, timers and actions stay registered but paused by onExit, and they resume if
    // the child is added to a running parent again.
    if (cleanup) child->cleanup();
    // The callbacks may have reordered children_; find the child again.
    auto it = std::find(children_.begin(), children_.end(), child);
    // If a callback has already removed the child, the nested call dropped the tree's reference,
    // and it must not be released twice.
    if (it != children_.end()) {
        children_.erase(it);
        child->parent_ = nullptr;
        child->release();
    }
    (void)index;
    // This balances the retain at the top and may destroy the child, so the pointer is not used
    // afterwards.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag))
        removeChild(c, cleanup);
    else
        log("Node::removeChildByTag: no child with tag %d", tag);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name))
        removeChild(c, cleanup);
    else
        log("Node::removeChildByName: no child named %s", name.c_str());
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children = children_;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        // Removing one child can make its callbacks remove or move another; the parent check skips
        // those that have left.
        if (c->parent_ == this) removeChild(c, cleanup);
        c->release();
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    child->localZOrder_ = localZOrder;
    // A fresh arrival number puts the child after its siblings of equal z-order, even when the
    // z-order itself has not changed.
    child->orderOfArrival_ = ++g_orderOfArrival;
    childrenSorted_ = false;
}

void Node::setLocalZOrder(int z) {
    // With a parent, the change must go through reorderChild so that the list is marked for
    // sorting; without one, the value waits for a later addChild.
    if (parent_)
        parent_->reorderChild(this, z);
    else
        localZOrder_ = z;
}

void Node::sortAllChildren() {
    if (childrenSorted_) return;
    // Z-order decides first, then arrival. For example, (z 0, arrival 5), (z -1, arrival 9), (z 0,
    // arrival 3) becomes arrivals 9, 3, 5.
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenSorted_ = true;
}

// ---------------------------------------------------------------- geometry

void Node::setPosition(const Vec2& position) {
    position_ = position;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
    markTransformDirty();
}

void Node::setScale(float scale) {
    scaleX_ = scaleY_ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) {
    scaleX_ = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    scaleY_ = scaleY;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    markTransformDirty();
}

Rect Node::getBoundingBox() const {
    // The result is in the parent's coordinates and covers only the node's own content size, not
    // its children.
    return getNodeToParentTransform().applyToRect(Rect(0.f, 0.f, contentSize_.width, contentSize_.height));
}

// ---------------------------------------------------------------- colour

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    // The parent's displayed value already includes its own ancestors, so one step up is enough;
    // 255 is the neutral factor.
    uint8_t parentOpacity = (parent_ && parent_->cascadeOpacity_) ? parent_->displayedOpacity_ : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is computed as int, so it cannot overflow 8 bits, and the division rounds down:
    // 128 under a parent at 128 gives 16384 / 255 = 64.
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    // A node that does not cascade stops the push here, so its descendants keep their values.
    if (cascadeOpacity_)
        for (Node* c : children_) c->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Color3B& color) {
    color_ = color;
    // White is the neutral colour, as 255 is for opacity.
    Color3B parentColor = (parent_ && parent_->cascadeColor_) ? parent_->displayedColor_ : Color3B::WHITE;
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled separately: 200 under a parent channel of 100 gives 20000 / 255 = 78.
    displayedColor_.r = static_cast<uint8_t>(color_.r * parentColor.r / 255);
    displayedColor_.g = static_cast<uint8_t>(color_.g * parentColor.g / 255);
    displayedColor_.b = static_cast<uint8_t>(color_.b * parentColor.b / 255);
    if (cascadeColor_)
        for (Node* c : children_) c->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    // Switching off pushes the neutral 255, which returns the children to their own opacity; their
    // stored opacity_ is never changed by the cascade.
    for (Node* c : children_) c->updateDisplayedOpacity(enabled ? displayedOpacity_ : 255);
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    for (Node* c : children_) c->updateDisplayedColor(enabled ? displayedColor_ : Color3B::WHITE);
}

// ---------------------------------------------------------------- transforms

AffineTransform Node::getNodeToParentTransform() const {
    // The cache is filled from this const method and serves until the dirty flag is set again.
    if (!transformDirty_) return transform_;
    // Rotation is clockwise on a y-up screen, i.e. a negative mathematical angle.
    float rad = rotation_ * kPi / 180.f;
    // Most nodes are not turned, and most of those move every frame: cos(±0) is 1, sin(±0) ±0.
    float c = 1.f, s = rad;
    // At zero rotation the preset values already equal the cosine and sine, sign of zero included,
    // so the two library calls are skipped.
    if (rad != 0.f) {
        c = std::cos(rad);
        s = std::sin(rad);
    }
    AffineTransform t;
    // A point maps to (a*x + c*y + tx, b*x + d*y + ty). At 90 degrees and scale 1, (1, 0) goes to
    // about (0, -1), which is a clockwise turn.
    t.a = c * scaleX_;
    t.b = -s * scaleX_;
    t.c = s * scaleY_;
    t.d = c * scaleY_;
    Vec2 ap = getAnchorPointInPoints();
    // The translation makes the anchor point land exactly on position_. With scale 2, anchor (50,
    // 25) and position (200, 100), it is (100, 50), and the anchor maps back to (200, 100).
    t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
    t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
    transform_ = t;
    transformDirty_ = false;
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so the node's own transform applies first and the
    // root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // The input is measured from the anchor point, so (0, 0) yields the anchor's world position.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2{};
}

// ---------------------------------------------------------------- lifecycle

void Node::onEnter() {
    // The flag is set before the children enter, so a child added by one of their callbacks is
    // entered by addChild itself.
    running_ = true;
    // A node paused by hand stays paused on entering, but its children still enter.
    if (!paused_) {
        scheduler_->resumeTarget(this);
        actionManager_->resumeTarget(this);
    }
    std::vector<Node*> children = children_;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        // The checks skip children that have left or were already entered by a callback, and stop
        // the rest if this node has exited meanwhile.
        if (c->parent_ == this && running_ && !c->running_) c->onEnter();
        c->release();
    }
}

void Node::onEnterTransitionDidFinish() {
    std::vector<Node*> children = children_;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->parent_ == this && c->running_) c->onEnterTransitionDidFinish();
        c->release();
    }
}

void Node::onExitTransitionDidStart() {
    std::vector<Node*> children = children_;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        // The running flags are untouched at this stage; onExit clears them afterwards.
        if (c->parent_ == this) c->onExitTransitionDidStart();
        c->release();
    }
}

void Node::onExit() {
    // Timers and actions are paused, not removed, so that onEnter can resume them.
    scheduler_->pauseTarget(this);
    actionManager_->pauseTarget(this);
    running_ = false;
    std::vector<Node*> children = children_;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        if (c->parent_ == this && c->running_) c->onExit();
        c->release();
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    if (Director* director = Director::getInstanceIfExists())
        director->getEventDispatcher()->removeEventListenersForTarget(this);
    std::vector<Node*> children = children_;
    for (Node* c : children) c->retain();
    for (Node* c : children) {
        // The whole subtree is cleaned whether it is running or not, and the children stay
        // attached.
        c->cleanup();
        c->release();
    }
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // The climb ends at the root, so a subtree not attached to a scene gives null, and a scene
    // gives itself.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// ---------------------------------------------------------------- timers

void Node::update(float) {}

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    // An update scheduled before the node enters starts out paused, and onEnter releases it.
    scheduler_->scheduleUpdate(this, priority, !running_ || paused_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    scheduler_->unscheduleUpdate(this);
}

void Node::schedule(SchedulerFunc func, const std::string& key) {
    schedule(std::move(func), 0.f, REPEAT_FOREVER, 0.f, key);
}

void Node::schedule(SchedulerFunc func, float interval, const std::string& key) {
    schedule(std::move(func), interval, REPEAT_FOREVER, 0.f, key);
}

void Node::schedule(SchedulerFunc func, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    scheduler_->schedule(std::move(func), this, interval, repeat, delay, !running_ || paused_, key);
}

void Node::scheduleOnce(SchedulerFunc func, float delay, const std::string& key) {
    // Interval and repeat count are both 0, so the delay alone sets when the single call comes.
    schedule(std::move(func), 0.f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    scheduler_->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    scheduler_->unscheduleAllForTarget(this);
    // Dropping the timers also forgot the paused state; keep it for later schedules.
    if (!running_ || paused_) scheduler_->pauseTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler_->isScheduled(key, this);
}

void Node::pause() {
    // The flag is kept apart from running_, so a pause survives leaving and re-entering the tree;
    // children are not paused with the node.
    paused_ = true;
    scheduler_->pauseTarget(this);
    actionManager_->pauseTarget(this);
}

void Node::resume() {
    paused_ = false;
    // Off stage only the flag is cleared, and the next onEnter does the actual resuming.
    if (running_) {
        scheduler_->resumeTarget(this);
        actionManager_->resumeTarget(this);
    }
}

void Node::setScheduler(Scheduler* scheduler) {
    if (!scheduler || scheduler == scheduler_) return;
    // The new scheduler is retained first, and the old one is released only after the timers have
    // moved, so both exist during the move.
    scheduler->retain();
    scheduler_->moveTarget(this, scheduler);
    scheduler_->release();
    scheduler_ = scheduler;
    if (!running_ || paused_) scheduler_->pauseTarget(this);
}

void Node::setActionManager(ActionManager* actionManager) {
    if (!actionManager || actionManager == actionManager_) return;
    actionManager->retain();
    actionManager_->moveTarget(this, actionManager);
    actionManager_->release();
    actionManager_ = actionManager;
}

// ---------------------------------------------------------------- actions

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node::runAction: null action");
        return nullptr;
    }
    // An action given to a node that is not running waits, paused, until onEnter.
    actionManager_->addAction(action, this, !running_ || paused_);
    return action;
}

void Node::stopAllActions() {
    actionManager_->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    actionManager_->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager_->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager_->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return actionManager_->getNumberOfRunningActionsInTarget(this);
}

// ---------------------------------------------------------------- drawing

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    // Hiding a node hides its whole subtree, but its timers and actions keep running.
    if (!visible_) return;
    AffineTransform transform = parentTransform * getNodeToParentTransform();
    // The loops below rely on ascending z-order, so the sort must come first.
    sortAllChildren();
    size_t i = 0;
    // Children with negative z-order are drawn behind the node and the rest in front: with -1, 0
    // and 2, the order is -1, the node, 0, 2.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->visit(renderer, transform);
    draw(renderer, transform);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, transform);
}

// A plain node draws nothing itself and only groups its children.
void Node::draw(Renderer&, const AffineTransform&) {}

}  // namespace eng
