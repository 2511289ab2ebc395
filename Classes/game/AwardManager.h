// Builds the stars ("star": "x", "y", the centre) and keys ("key": "x", "y" and "type" gold,
// silver or copper) of the level's "obstacle" group and updates them once per frame. Neither
// has a body: both are rectangle tests against the players' impact rectangles.
#pragma once

#include <vector>

#include "engine/core/Node.h"
#include "game/LevelObjects.h"

class KeyAward;
class StarAward;

class AwardManager : public eng::Node {
public:
    static AwardManager* create();
    bool init() override;

    // Every star by index, then every key. An object that removes itself shifts its list, so
    // the one after it is looked at on the next frame.
    void awardManagerUpdate();

    const std::vector<StarAward*>& getStarAwardVec() const { return stars_; }
    const std::vector<KeyAward*>& getKeyAwardVec() const { return keys_; }
    void removeStar(StarAward* star);
    void removeKey(KeyAward* key);

private:
    void initData();

    std::vector<StarAward*> stars_;                // children of this node, in file order
    std::vector<levelobjects::PlayerRect> alive_;  // this frame's, for the stars
    std::vector<KeyAward*> keys_;
};
