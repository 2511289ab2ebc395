#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/core/Action.h"
#include "engine/core/Node.h"

namespace eng {

// One entry per target with actions. The entry retains the target, so a node is not freed
// while an action is still moving it; cleanup (or the end of its actions) lets it go.
struct ActionManager::Entry {
    Node* target = nullptr;
    std::vector<Action*> actions;
    bool paused = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

std::shared_ptr<ActionManager::Entry> ActionManager::find(const Node* target) const {
    for (const auto& e : entries_)
        if (e->target == target) return e;
    return nullptr;
}

void ActionManager::dropEntryIfEmpty(const std::shared_ptr<Entry>& entry) {
    if (!entry || !entry->actions.empty()) return;
    auto it = std::find(entries_.begin(), entries_.end(), entry);
    if (it == entries_.end()) return;
    entries_.erase(it);
    Node* target = entry->target;
    entry->target = nullptr;
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    ENG_ASSERT_MAIN_THREAD("running an action");
    if (!action || !target) {
        log("ActionManager: addAction needs an action and a target");
        return;
    }
    auto entry = find(target);
    if (!entry) {
        entry = std::make_shared<Entry>();
        entry->target = target;
        entry->paused = paused;
        target->retain();
        entries_.push_back(entry);
    }
    if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end()) {
        log("ActionManager: action is already running");
        return;
    }
    action->retain();
    entry->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto entry = entries_[i];
        auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
        if (it == entry->actions.end()) continue;
        entry->actions.erase(it);
        action->stop();
        action->release();
        dropEntryIfEmpty(entry);
        return;
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    auto entry = find(target);
    if (!entry) return;
    for (Action* a : entry->actions) {
        if (a->getTag() == tag) {
            removeAction(a);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto entry = find(target);
    if (!entry) return;
    // Keep the target alive while its actions stop (Blink::stop touches it).
    target->retain();
    std::vector<Action*> actions;
    actions.swap(entry->actions);
    for (Action* a : actions) {
        a->stop();
        a->release();
    }
    dropEntryIfEmpty(entry);
    target->release();
}

void ActionManager::removeAllActions() {
    while (!entries_.empty()) {
        Node* target = entries_.back()->target;
        removeAllActionsFromTarget(target);
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    auto entry = find(target);
    if (!entry) return nullptr;
    for (Action* a : entry->actions)
        if (a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    auto entry = find(target);
    return entry ? entry->actions.size() : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (auto entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (auto entry = find(target)) entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    auto entry = find(target);
    return entry && entry->paused;
}

void ActionManager::moveTarget(Node* target, ActionManager* destination) {
    if (!destination || destination == this) return;
    auto entry = find(target);
    if (!entry) return;
    auto dest = destination->find(target);
    if (!dest) {
        dest = std::make_shared<Entry>();
        dest->target = target;
        dest->paused = entry->paused;
        target->retain();
        destination->entries_.push_back(dest);
    }
    // The actions keep their progress; only the manager that steps them changes.
    for (Action* a : entry->actions) dest->actions.push_back(a);
    entry->actions.clear();
    dropEntryIfEmpty(entry);
}

void ActionManager::update(float dt) {
    // Snapshot of entries and actions: an action's callback may stop any action, remove its
    // own node, or run new actions. Removed actions stay alive (retained here) until the
    // step that runs them returns; new actions start stepping next frame.
    std::vector<std::shared_ptr<Entry>> entries = entries_;
    for (const auto& entry : entries) {
        if (entry->paused || !entry->target) continue;
        Node* target = entry->target;
        target->retain();
        std::vector<Action*> actions = entry->actions;
        for (Action* a : actions) a->retain();
        for (Action* a : actions) {
            if (entry->paused) break;
            if (std::find(entry->actions.begin(), entry->actions.end(), a) == entry->actions.end()) continue;
            a->step(dt);
            if (!a->isDone()) continue;
            auto it = std::find(entry->actions.begin(), entry->actions.end(), a);
            if (it == entry->actions.end()) continue;  // removed by its own callback
            entry->actions.erase(it);
            a->stop();
            a->release();
        }
        for (Action* a : actions) a->release();
        dropEntryIfEmpty(entry);
        target->release();
    }
}

}  // namespace eng
