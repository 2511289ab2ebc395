#include "game/GamePhysics.h"

#include <cstring>

namespace gamephysics {

bool fixtureHasRole(const b2Fixture* fixture, const char* role) {
    const char* own = fixtureRole(fixture);
    if (!own || !role) return own == role;
    return std::strcmp(own, role) == 0;
}

}  // namespace gamephysics
