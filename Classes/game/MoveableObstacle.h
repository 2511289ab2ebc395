// A pushable block on a rail: a dynamic box that a prismatic joint keeps on a line from where
// it starts towards (and up to the distance of) its end point. While its switch is not pressed
// it is held at one end of the rail with 500 N; while pressed it is loosened or driven along
// the rail, by press type and push direction.
//
// Two "moveable" objects make one block, paired by "type": the block index (0 to 19) followed
// by "0" for the end point or "1" for the block itself.
//   end point: "x", "y" the rail's anchor; "linkType" (the switch group); "presType" once,
//              repeat or continue; "pushDirection" pushLeft, pushRight, pushTop or pushBottom
//   block:     "x", "y" its centre; "width", "height" its size
// The block is drawn as a stone slab stretched to its size, following its body.
#pragma once

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/io/Value.h"

class SlicedSprite;

class MoveableObstacle : public eng::Node {
public:
    // objects: the end point's property map, then the block's. Null (one log line) without a
    // level world.
    static MoveableObstacle* create(const std::vector<eng::ValueMap>& objects);
    bool init(const std::vector<eng::ValueMap>& objects);

    static bool isPushDirection(const std::string& direction) {
        return direction == "pushLeft" || direction == "pushRight" || direction == "pushTop" ||
               direction == "pushBottom";
    }
    static bool isPressType(const std::string& type) {
        return type == "once" || type == "repeat" || type == "continue";
    }
    // The force on the block (newtons) for its state.
    static b2Vec2 forceFor(const std::string& pressType, const std::string& pushDirection, bool moving);

    void moveableObstacleUpdate();
    std::string getLinkType() const { return linkType_; }
    std::string getPressType() const { return pressType_; }
    const std::string& getPushDirection() const { return pushDirection_; }
    void setObstacleMove(bool moving) { moving_ = moving; }
    bool isObstacleMoving() const { return moving_; }
    b2Body* getB2Body() const { return body_; }
    b2Body* getAnchorBody() const { return anchor_; }
    b2PrismaticJoint* getRail() const { return rail_; }
    SlicedSprite* getBlockSprite() const { return sprite_; }

private:
    void checkObstacleMove();
    void syncSprite();

    std::vector<eng::ValueMap> objects_;
    std::string linkType_;
    std::string pressType_;
    std::string pushDirection_;
    b2Body* anchor_ = nullptr;
    b2Body* body_ = nullptr;
    b2PrismaticJoint* rail_ = nullptr;
    bool moving_ = false;
    SlicedSprite* sprite_ = nullptr;
};
