// The application callbacks a platform drives, and the platform's main loop interface.
#pragma once

namespace eng {

class Application {
public:
    virtual ~Application() = default;
    // Set up the first scene; false ends the program.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;
    // Runs the main loop until the director is asked to end (or the frame limit is reached);
    // returns the process exit code.
    virtual int run(Application& app) = 0;
};

}  // namespace eng
