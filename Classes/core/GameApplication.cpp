#include "core/GameApplication.h"

#include <chrono>

#include "core/Global.h"
#include "economy/BodyPowerTimeCheck.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"

namespace {
// Taken while the process's statics are set up, before main() runs.
const std::chrono::steady_clock::time_point g_processStart = std::chrono::steady_clock::now();
std::function<eng::Scene*()>& firstSceneFactory() {
    static std::function<eng::Scene*()> factory;
    return factory;
}
}  // namespace

double GameApplication::millisecondsSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart)
        .count();
}

void GameApplication::setFirstSceneFactory(std::function<eng::Scene*()> factory) {
    firstSceneFactory() = std::move(factory);
}

GameApplication::~GameApplication() {
    // The hub lives for the whole process; its stamina worker must not outlast the main loop
    // while the process tears down.
    if (Global::hasInstance()) Global::getInstance()->getBodyPowerTime()->stopWorkers();
}

bool GameApplication::applicationDidFinishLaunching() {
    // The platform has made the window ("My Game", 1280 × 720); the design area is stretched
    // over all of it.
    eng::Director* director = eng::Director::getInstance();
    director->setDesignResolutionSize(1280.f, 720.f);
    director->setAnimationInterval(1.f / 60.f);

    // A first screen that cannot be built ends the run: an empty window would look like a game
    // that started.
    eng::Scene* scene = firstSceneFactory() ? firstSceneFactory()() : eng::Scene::create();
    if (!scene) return false;
    director->runWithScene(scene);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
}
