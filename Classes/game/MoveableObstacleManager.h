// Builds the pushable blocks of the level's "moveable" objects (see MoveableObstacle for the
// pairing by "type") in block index order, 0 to 19, and applies their forces once per frame.
#pragma once

#include <vector>

#include "engine/core/Node.h"

class MoveableObstacle;

class MoveableObstacleManager : public eng::Node {
public:
    static constexpr int kSlotCount = 20;

    static MoveableObstacleManager* create();
    bool init() override;

    void MoveableObstacleMngUpdate();
    const std::vector<MoveableObstacle*>& getMoveObstacle() const { return blocks_; }

private:
    void initData();

    std::vector<MoveableObstacle*> blocks_;  // children, by block index
};
