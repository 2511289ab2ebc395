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

ActionManager::Entry* ActionManager::find(const Node* target) const {
    for (const auto& e : entries_)
        if (e->target == target) return e.get();
    return nullptr;
}

void ActionManager::dropEntryIfEmpty(Entry* entry) {
    if (!entry || !entry->actions.empty()) return;
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it == entries_.end()) return;
    dropped_.push_back(std::move(*it));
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
    Entry* entry = find(target);
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>());
        entry = entries_.back().get();
        entry->target = target;
        entry->paused = paused;
        target->retain();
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
        Entry* entry = entries_[i].get();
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
    Entry* entry = find(target);
    if (!entry) return;
    for (Action* a : entry->actions) {
        if (a->getTag() == tag) {
            removeAction(a);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = find(target);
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
    Entry* entry = find(target);
    if (!entry) return nullptr;
    for (Action* a : entry->actions)
        if (a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = find(target);
    return entry ? entry->actions.size() : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* entry = find(target);
    return entry && entry->paused;
}

void ActionManager::moveTarget(Node* target, ActionManager* destination) {
    if (!destination || destination == this) return;
    Entry* entry = find(target);
    if (!entry) return;
    Entry* dest = destination->find(target);
    if (!dest) {
        destination->entries_.push_back(std::make_unique<Entry>());
        dest = destination->entries_.back().get();
        dest->target = target;
        dest->paused = entry->paused;
        target->retain();
    }
    // The actions keep their progress; only the manager that steps them changes.
    for (Action* a : entry->actions) dest->actions.push_back(a);
    entry->actions.clear();
    dropEntryIfEmpty(entry);
}

void ActionManager::update(float dt) {
    // Snapshot of entries and actions: an action's callback may stop any action, remove its
    // own node, or run new actions. Removed actions stay alive (retained here) until the
    // step that runs them returns, and entries that lose their last action are kept until the
    // next outer update; new actions start stepping next frame. A nested update takes
    // snapshots of its own.
    const bool outer = updating_ == 0;
    if (outer) dropped_.clear();
    ++updating_;
    std::vector<Entry*> nestedEntries;
    std::vector<Entry*>& entries = outer ? entrySnapshot_ : nestedEntries;
    entries.clear();
    for (const auto& e : entries_) entries.push_back(e.get());
    std::vector<Action*> nestedActions;
    std::vector<Action*>& actions = outer ? actionSnapshot_ : nestedActions;
    for (Entry* entry : entries) {
        if (entry->paused || !entry->target) continue;
        Node* target = entry->target;
        target->retain();
        actions.assign(entry->actions.begin(), entry->actions.end());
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
        actions.clear();
        dropEntryIfEmpty(entry);
        target->release();
    }
    entries.clear();
    --updating_;
}
}  // namespace eng
