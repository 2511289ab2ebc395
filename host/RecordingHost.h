// A host for tests: remembers every request the game makes, and lets the test answer as a
// real host would (a finished video, a confirmed exit).
#pragma once

#include <string>
#include <vector>

#include "core/HostBridge.h"

class RecordingHost : public HostBridge {
public:
    struct Request {
        enum class Kind { ExitGame, RewardedVideo, Interstitial, Toast };
        Kind kind;
        int place = 0;     // interstitials
        std::string text;  // toasts
    };

    void exitGame() override { requests_.push_back({Request::Kind::ExitGame, 0, {}}); }
    void SDKshipin() override { requests_.push_back({Request::Kind::RewardedVideo, 0, {}}); }
    void SDKchaping(int place) override { requests_.push_back({Request::Kind::Interstitial, place, {}}); }
    void showToast(const std::string& text) override { requests_.push_back({Request::Kind::Toast, 0, text}); }

    const std::vector<Request>& requests() const { return requests_; }
    size_t count(Request::Kind kind) const;
    std::vector<std::string> toasts() const;
    std::vector<int> interstitialPlaces() const;
    void clear() { requests_.clear(); }

    // The host's answers (effects run on the main thread in the next frame).
    static void finishVideo() { HostCallbacks::videoRewarded(); }
    static void confirmExit() { HostCallbacks::exitConfirmed(); }

private:
    std::vector<Request> requests_;
};
