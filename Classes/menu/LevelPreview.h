// The level's own objects drawn over its tile layers, for the small preview of the level
// confirmation panel: the tiles alone show the ground, but not where the players start, where
// the exit doors stand, nor the stars, keys, locked doors, blocks, spikes, moving terrain,
// portals and reversers that make one level unlike another. Each object is drawn with the
// picture the level shows for it, at the place the level puts it; the players (the equipped
// character) and the exit doors a little larger, so that they read at the preview's scale.
#pragma once

#include <string>

#include "engine/core/Node.h"

namespace eng {
class TMXTiledMap;
}

class LevelPreview {
public:
    // How much larger the players and the exit doors are drawn than in the level.
    static constexpr float kPlayerScale = 1.6f;
    static constexpr float kDoorScale = 1.25f;

    // Adds the markers of the map's "player" and "obstacle" objects to the map node, in map
    // pixels (so they scale with it). `character` is the folder name of the character drawn
    // at the spawns ("player0" ...); `level` the level's number, whose chapter gives the
    // moving terrain and the blocks their look. Returns how many markers were added; objects
    // of an unknown kind or with unusable values get none.
    static int addObjectMarkers(eng::TMXTiledMap* map, const std::string& character, int level);
};
