// What every level object shares about the level's Box2D world: the scale between level pixels
// and metres, the world's settings, and the role texts kept in fixture user data.
//
// A fixture's user data is either 0 or the address of a NUL-terminated text naming its role.
// The text must outlive the fixture: role names are string literals, terrain type texts are
// kept by the map manager for the level's life.
#pragma once

#include <box2d/box2d.h>

namespace gamephysics {

// Level pixels per Box2D metre.
inline constexpr float kPixelsPerMetre = 32.f;

inline constexpr float kGravityY = -10.f;
inline constexpr int kVelocityIterations = 10;
inline constexpr int kPositionIterations = 10;

// Role texts of the player's fixtures and of the level objects that other code tells apart.
inline constexpr const char* kContactPlayerBottom = "contactPlayerBottom";
inline constexpr const char* kContactPlayerTop = "contactPlayerTop";
inline constexpr const char* kAllPlayerBody = "allPlayerBody";
inline constexpr const char* kPortal = "portal";
inline constexpr const char* kMoveableSwitch = "moveableSwitch";
inline constexpr const char* kMoveableSwitchTrigger = "moveableSwitchTrigger";

// The role text of a fixture, or null when it has none.
inline const char* fixtureRole(const b2Fixture* fixture) {
    if (!fixture) return nullptr;
    // Box2D 2.4 offers the user data only through a non-const accessor.
    return reinterpret_cast<const char*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// Stores the address of `role` (null for none) as the definition's user data.
inline void setFixtureRole(b2FixtureDef& def, const char* role) {
    def.userData.pointer = reinterpret_cast<uintptr_t>(role);
}

// True when the fixture's role text equals `role`.
bool fixtureHasRole(const b2Fixture* fixture, const char* role);

// Level objects are built with density 0 and rely on the 1 kg a dynamic body gets when its
// fixtures have no mass (so an impulse in N·s is a change of speed in m/s). Box2D 2.4 leaves
// such a body massless instead, and a massless dynamic body never moves; call this after its
// fixtures are made. Bodies that have mass of their own keep it.
void giveDefaultMassIfMassless(b2Body* body);

// Box2D times every world step, and every island inside it, for b2World::GetProfile(): about
// 35 clock reads a level frame, a sixth of a headless run. Nothing in the game reads the
// profile, so this file gives b2Timer a body of its own (the executable's definitions take the
// place of the library's) that reads the clock only while step profiling is on; off, every
// profile time is 0. The physics never reads its timers, so it steps the same either way. The
// level benchmark turns profiling on to split a frame from its world step. Off at start.
void setStepProfiling(bool on);
bool stepProfiling();

// A level is one 1280 x 720 screen. A level file that places something more than a screen
// beyond it is broken, and such numbers must not reach Box2D: far out a shape's area rounds
// away to nothing and Box2D asserts. NaN is outside too.
inline bool insideLevelWorld(float xPixels, float yPixels) {
    return xPixels >= -1280.f && xPixels <= 2 * 1280.f && yPixels >= -720.f && yPixels <= 2 * 720.f;
}

inline b2Vec2 toMetres(float xPixels, float yPixels) {
    return {xPixels / kPixelsPerMetre, yPixels / kPixelsPerMetre};
}

}  // namespace gamephysics
