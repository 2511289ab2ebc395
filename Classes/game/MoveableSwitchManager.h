// Builds the level's switches ("moveableSwitch", see MoveableSwitch) in file order, applies
// their plates' forces once per frame and hands every contact of the level to each switch.
#pragma once

#include <box2d/box2d.h>

#include <vector>

#include "engine/core/Node.h"

class MoveableSwitch;

class MoveableSwitchManager : public eng::Node {
public:
    static MoveableSwitchManager* create();
    bool init() override;

    void MoveableSwitchManagerUpdate();
    void physicsContactBegain(b2Contact* contact);
    void physicsContactStay(b2Contact* contact);
    void physicsContactEnded(b2Contact* contact);
    const std::vector<MoveableSwitch*>& getSwitchVec() const { return switches_; }

private:
    void initData();

    std::vector<MoveableSwitch*> switches_;  // children, in file order
};
