#include "engine/platform/headless/HeadlessPlatform.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace eng {

int HeadlessPlatform::run(Application& app) {
    Director* director = Director::getInstance();
    director->setAnimationInterval(dt_);
    if (!app.applicationDidFinishLaunching()) {
        log("HeadlessPlatform: the application did not start");
        return 1;
    }
    unsigned frame = 0;
    while (!director->isEnding() && (frameLimit_ == 0 || frame < frameLimit_)) {
        ++frame;
        if (beforeFrame_) beforeFrame_(frame);
        // In the background the loop keeps counting frames but runs none, as a real window
        // loop would keep waiting for events.
        if (director->isAnimating()) director->stepFrame(dt_);
        if (afterFrame_) afterFrame_(frame);
    }
    return 0;
}

}  // namespace eng
