// Builds the exit doors ("door": "x", "y" the middle of its bottom edge, "enter" the number of
// players it takes) and locked doors ("keyDoor": "x", "y", "type" gold/silver/copper,
// "direction" horizontal/vertical) of the level, updates them once per frame and takes the
// level's win and fail decisions, each at most once:
//
// - won: every exit door has had its players and the last entry's 7/15 s have passed (a level
//   without exit doors is won on the first update);
// - failed: every player is gone before that; with a restart chance left the control layer
//   restarts the level (chanceReplaceAction), otherwise it shows the fail screen (gameFailed).
//
// Each decision is recorded by the level scene and told to the hub's levelOutcomeListener
// (game/LevelOutcome.h).
#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "game/LevelObjects.h"

class DoorObject;
class NeedKeysDoor;

class DoorManager : public eng::Node {
public:
    static DoorManager* create();
    bool init() override;

    void doorManagerUpdate();

    const std::vector<DoorObject*>& getDoorVec() const { return doors_; }
    const std::vector<NeedKeysDoor*>& getKeyDoorVec() const { return keyDoors_; }
    void removeKeyDoor(NeedKeysDoor* door);

    bool isWon() const { return won_; }
    bool isFailed() const { return failed_; }
    bool isFinished() const { return finished_; }

private:
    void initData();
    void checkDoorNumber();
    void checkGameFailed();

    std::vector<DoorObject*> doors_;  // children, in file order
    std::vector<NeedKeysDoor*> keyDoors_;
    std::vector<levelobjects::PlayerRect> alive_;  // this frame's, for the doors
    bool won_ = false;
    bool failed_ = false;
    bool finished_ = false;
};
