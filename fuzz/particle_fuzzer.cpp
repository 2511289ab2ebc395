// Particle files: the property-list reader, then the particle system made from what it read,
// emitting, moving and drawn for a second.
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/PropertyList.h"
#include "engine/render/particle/ParticleSystem.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string xml(reinterpret_cast<const char*>(data), size);
    eng::ValueMap dict;
    if (!eng::PropertyList::readString(xml, dict, "fuzz.plist")) return 0;
    if (eng::ParticleSystem* system = eng::ParticleSystem::createWithDictionary(dict, "effects")) {
        system->setPosition(640.f, 360.f);
        eng::Director::getInstance()->getRunningScene()->addChild(system);
        fuzz::stepFrames(60);
        system->stopSystem();
        fuzz::stepFrames(2);
        system->removeFromParent();
    }
    eng::AutoreleasePool::instance().drain();
    return 0;
}
