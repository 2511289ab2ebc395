// The application: what the platform calls at launch and when the game goes to the background
// and comes back.
#pragma once

#include <functional>

#include "engine/platform/Application.h"

namespace eng {
class Scene;
}

class GameApplication : public eng::Application {
public:
    // The drawing surface the game asks for.
    struct SurfaceAttributes {
        int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
    };
    static SurfaceAttributes surfaceAttributes() { return {}; }

    // Builds the first scene (the command line picks it). Without one an empty scene runs.
    static void setFirstSceneFactory(std::function<eng::Scene*()> factory);

    GameApplication() = default;
    ~GameApplication() override;

    // Wall-clock milliseconds since the process started (for the start-up figures in the log).
    static double millisecondsSinceStart();

    bool applicationDidFinishLaunching() override;
    // Stops the frame loop; sound is left as it is.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
