// What the managers of level objects share: the level's "obstacle" group and players, checks
// that keep a malformed object away from Box2D, one log line per skipped object, and sounds.
//
// Level files are outside input. An object whose properties make no sense is skipped with one
// line naming the level file and the object, and the level plays without it.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/io/Value.h"

class GameLayer;
class GamePlayer;

namespace levelobjects {

// Objects must lie within one screen of the level on every side; their sizes within a screen.
inline constexpr float kWorldMinX = -1280.f;
inline constexpr float kWorldMaxX = 2560.f;
inline constexpr float kWorldMinY = -720.f;
inline constexpr float kWorldMaxY = 1440.f;
inline constexpr float kMaxObjectSize = 1280.f;

// The objects of the running level's "obstacle" group in file order (empty without a level or
// group).
const std::vector<eng::ValueMap>& obstacleObjects();
// "map/levelN.tmx" of the running level, for log lines.
std::string levelFile();

// The object's "x" and "y" (whole pixels as the map loader gives them).
eng::Vec2 objectPosition(const eng::ValueMap& object);
std::string stringProperty(const eng::ValueMap& object, const char* key);

bool insideWorld(const eng::Vec2& p);
bool sensibleSize(float width, float height);

// One log line: "<who>: map/levelN.tmx: obstacle object 4 "door" at (300, 80): <why>; skipped".
void skipObject(const char* who, size_t index, const eng::ValueMap& object, const std::string& why);
// The same for an object that is built but will not do anything (a note for level authors).
void noteObject(const char* who, size_t index, const eng::ValueMap& object, const std::string& why);

// The running level's layer, and its player list (empty without a level). Players leave the
// list only in their own action callbacks, never during the level objects' updates that walk
// it, so it is handed out as it is rather than copied for every object every frame.
GameLayer* gameLayer();
const std::vector<GamePlayer*>& players();

// An alive player and its impact rectangle, taken once for a whole pass of one kind of object
// (spikes, doors, stars) when nothing those objects do moves a player: each object then tests
// the rectangles instead of asking every player again. Whoever acts on one still checks that
// it is alive, since an object earlier in the pass may have killed it.
struct PlayerRect {
    GamePlayer* player;
    eng::Rect rect;
};
// The running level's alive players, in list order, into `out` (cleared first; kept by the
// caller so a frame allocates nothing).
void alivePlayerRects(std::vector<PlayerRect>& out);

// The chapter (0 to 3) of level n: 19 levels a chapter (0 for a number below 1).
int chapterOfLevel(int level);
// The chapter of the running level, from the hub's level number.
int chapter();
// The chapter's version of an object image that each chapter draws in its own look:
// "obstacle/<stem>.png" in chapter 0, "obstacle/<stem><chapter>.png" in the others; without a
// chapter, the running level's.
std::string chapterImage(const std::string& stem, int chapter);
std::string chapterImage(const std::string& stem);

// Plays a sound effect once when effects are switched on.
void playEffect(const char* file);

}  // namespace levelobjects
