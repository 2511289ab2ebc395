// The level checker for level authors (`jumpgame --check-level FILE`): loads a level file the
// way the game loads a level, builds the whole level scene from it, and lists what would make
// the level misbehave or be unwinnable, one line per fault:
//
//   - a file that cannot be read or parsed, a map that is not one 1280 x 720 screen of
//     40-pixel tiles, a missing object group or tileset image;
//   - objects the game skips (the managers' own log lines), objects in groups or with names no
//     manager reads, spawns of an unknown size type;
//   - objects outside the map;
//   - a star count other than 3, no spawn point, no exit door, exit doors that need more
//     players than the level has (or none at all);
//   - keys without a locked door of their kind and locked doors without a key (a key opens one
//     door);
//   - switches linked to no block and blocks no switch moves, portals without a partner;
//   - exit doors, stars and keys more than a quarter hidden under an on-screen control (the
//     arrows at the bottom left, the jump button at the bottom right, the restart, pause and
//     help buttons at the top right), as the level's control layer places them.
//
// A level the checker rejects still loads in the game (skip, log, play on); the checker only
// reports. It never crashes on a malformed file: that is a fault like any other.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace levelcheck {

// The faults of the level file at `path` (a path on disk, not an asset name), each one line
// without a trailing newline; empty when the level is sound. Needs the asset search paths, a
// writable directory and the hub, as a level scene does; no scene may be running (the check
// builds one of its own and releases it again).
std::vector<std::string> checkLevelFile(const std::string& path);

// How much of `object` (0 to 1 of its area) lies under `cover`; 0 for an object without area.
float coveredFraction(const eng::Rect& object, const eng::Rect& cover);
// More than this much of an exit door, star or key under one control is a fault.
inline constexpr float kMostCovered = 0.25f;

}  // namespace levelcheck
