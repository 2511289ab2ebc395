// Desktop habits the phone did not need: M mutes and unmutes every sound, - and = step the
// volume down and up (the gamepad's shoulder buttons too, while a menu shows), and a small
// indicator in the top-right corner shows the level for a moment. The volume and the mute
// state are kept in the settings store, outside the save database; the game's own sound
// switches are left as they are.
//
// The key listener lives on the director's overlay node, so it works above every scene.
#pragma once

#include <functional>

#include "engine/input/KeyCode.h"

class DesktopControls {
public:
    static constexpr int kSteps = 10;  // volume steps from silent to full
    static constexpr float kIndicatorSeconds = 1.5f;
    static constexpr const char* kVolumeKey = "soundVolume";  // 0 to kSteps
    static constexpr const char* kMutedKey = "soundMuted";
    static constexpr const char* kIndicatorName = "hostVolume";

    // Sets the audio engine to the volume and mute state of the settings (full volume, sound
    // on, when none are kept).
    static void applySavedVolume();
    // Listens for the keys from now on; `onMenu` tells whether the shoulder buttons may step
    // the volume (they may always when it is empty).
    static void install(std::function<bool()> onMenu = {});
    // The keys it answers: M, -, = and the gamepad's shoulder buttons. None of them does
    // anything in a level, so a replay may let them through.
    static bool isOwnKey(eng::KeyCode key);
    static void uninstall();

    // What the keys do; each keeps the new state and shows the indicator.
    static void toggleMute();
    static void stepVolume(int steps);
    // The kept volume, 0 to kSteps.
    static int volumeSteps();
};
