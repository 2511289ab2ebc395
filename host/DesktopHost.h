// The desktop host: what a phone's host app does for the game, drawn by the game's own engine
// in a layer above every scene (the director's overlay node).
//
// - toasts: a rounded dark panel with the text, near the bottom, for about 2 s;
// - the exit request: a modal yes/no dialog; yes ends the main loop;
// - rewarded videos: a simulated 5 s video with a countdown; watching it to the end pays the
//   reward, closing it early pays nothing;
// - interstitial adverts: logged only (the desktop game shows none).
//
// Every call comes on the main thread; the answers go through HostCallbacks, which carry them
// out on the main thread. The overlay nodes hold no pointer to this object, so it may go
// before or after the director.
#pragma once

#include "core/HostBridge.h"

namespace eng {
class DrawNode;
class Node;
}  // namespace eng

class DesktopHost : public HostBridge {
public:
    static constexpr float kToastSeconds = 2.f;
    static constexpr float kVideoSeconds = 5.f;
    static constexpr const char* kFont = "font/HKYuanMini.ttf";

    // Names of the overlay's children, for tests and the log.
    static constexpr const char* kToastName = "hostToast";
    static constexpr const char* kExitDialogName = "hostExitDialog";
    static constexpr const char* kVideoName = "hostVideo";

    void exitGame() override;
    void SDKshipin() override;
    void SDKchaping(int place) override;
    void showToast(const std::string& text) override;

    // The open piece of the overlay with that name (null when none is shown).
    static eng::Node* shown(const char* name);
    // The overlay's root node, made on first use (the director keeps it across scenes).
    static eng::Node* overlay();
    // The host's dark rounded panel (toasts, dialogs), centred on the node's origin.
    static eng::DrawNode* panel(float width, float height, float radius);

    // Places of the dialog's and the video's buttons, in design coordinates.
    static constexpr float kYesX = 530.f, kNoX = 750.f, kDialogButtonY = 290.f;
    static constexpr float kVideoCloseX = 1170.f, kVideoCloseY = 660.f;
};
