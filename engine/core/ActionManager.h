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
    std::shared_ptr<Entry> find(const Node* target) const;
    void dropEntryIfEmpty(const std::shared_ptr<Entry>& entry);
    std::vector<std::shared_ptr<Entry>> entries_;
    bool updating_ = false;
};

}  // namespace eng
