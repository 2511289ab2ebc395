#include "game/GamePhysics.h"

#include <cstring>

namespace gamephysics {

bool fixtureHasRole(const b2Fixture* fixture, const char* role) {
    const char* own = fixtureRole(fixture);
    if (!own || !role) return own == role;
    return std::strcmp(own, role) == 0;
}

void giveDefaultMassIfMassless(b2Body* body) {
    if (!body || body->GetType() != b2_dynamicBody || body->GetMass() > 0.f) return;
    b2MassData mass;
    mass.mass = 1.f;
    mass.center = body->GetLocalCenter();
    mass.I = 1.f;  // only read by bodies that may rotate
    body->SetMassData(&mass);
}

}  // namespace gamephysics
