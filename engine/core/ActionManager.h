// Runs actions on their targets. The director's action manager is updated by its scheduler
// with PRIORITY_SYSTEM; a node can be given an action manager of its own (see Node).
#pragma once

#include <memory>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Action;
class Node;

class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    bool isTargetPaused(const Node* target) const;
    // Moves the target's actions (and paused state) to another action manager.
    void moveTarget(Node* target, ActionManager* destination);

    void update(float dt);

private:
    struct Entry;
    Entry* find(const Node* target) const;
    void dropEntryIfEmpty(Entry* entry);
    std::vector<std::unique_ptr<Entry>> entries_;
    // Entries that lost their last action. A caller further up (an update, a stop that ran
    // an action's code) may still hold one, so they are freed only at the start of the next
    // outer update, or with the manager.
    std::vector<std::unique_ptr<Entry>> dropped_;
    int updating_ = 0;  // update() calls running
    // The outer update's snapshots, kept so that a frame allocates nothing.
    std::vector<Entry*> entrySnapshot_;
    std::vector<Action*> actionSnapshot_;
};

}  // namespace eng
