// What the game asks of its host (the program around it that shows toasts, the exit dialog,
// rewarded videos and interstitial adverts), and the two answers the host gives back.
#pragma once

#include <string>

class HostBridge {
public:
    virtual ~HostBridge() = default;
    // The player wants to leave; the host may answer with HostCallbacks::exitConfirmed.
    virtual void exitGame() = 0;
    // Play a rewarded video; the host answers with HostCallbacks::videoRewarded when it was
    // watched to the end, and not at all otherwise.
    virtual void SDKshipin() = 0;
    // Show an interstitial advert for a place: 1 the chapter wheel, 2 the win screen, 3 the fail
    // screen.
    virtual void SDKchaping(int place) = 0;
    // A short message (UTF-8).
    virtual void showToast(const std::string& text) = 0;
};

// The host's answers. Callable from any thread: their effects are carried out on the main
// thread, in the next frame.
struct HostCallbacks {
    // Ends the main loop; the game closes.
    static void exitConfirmed();
    // 1000 coins for the watched video, stored in the save database.
    static void videoRewarded();
};
