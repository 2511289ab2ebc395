// What every modal panel and menu screen shares: the touch-swallowing frame, the dim layer,
// button sounds, the not-enough-coins notice, the back key and the guard against starting a
// second scene change while one is on its way.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/input/KeyCode.h"

namespace eng {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class LayerColor;
class Node;
class Scene;
namespace ui {
class Button;
enum class TouchEventType;
}  // namespace ui
}  // namespace eng

namespace panel {

inline constexpr const char* kButtonSound = "sound/effect/buttonTouch.ogg";
inline constexpr const char* kNotEnoughCoins = "menu/jinbibuzutishi.png";
inline constexpr const char* kNotEnoughCoinsName = "notEnoughCoins";

// A single-touch listener on owner that claims every touch, so nothing beneath it sees one.
eng::EventListenerTouchOneByOne* swallowTouches(eng::Node* owner);
// The full-screen black layer of alpha 100 that modal panels lie on.
eng::LayerColor* addDimLayer(eng::Node* owner);

// Plays a sound effect when the hub's sound-effect switch is on (once, pitch 1, pan 0, gain 1).
void playEffect(const std::string& file);
void playButtonSound();

// A UI button whose began plays the button sound and whose ended calls onEnded. The pressed and
// disabled images may be empty. Null (logged by the button) when the image is missing.
eng::ui::Button* makeButton(const std::string& normal, const std::string& pressed,
                            const std::string& disabled,
                            std::function<void(eng::Ref* sender, eng::ui::TouchEventType type)> callback);

// The back button "menu/backBtn.png" at (1200, 660) on owner, where the top bar has it on the
// menus: the button sound on began, onBack on ended. Null when the image is missing.
eng::ui::Button* addBackButton(eng::Node* owner, std::function<void()> onBack);

// The rising notice that answers too few coins everywhere: shown at (640, 360) on owner, it
// moves up 88 while fading to opacity 100 over 0.36 s after 0.1 s, then removes itself.
eng::Node* showNotEnoughCoins(eng::Node* owner);

// A keyboard listener on owner (asked only while owner is visible, running and unpaused, top
// node first). onKey gets every key press and release and returns true when it used the key;
// a used key goes no further. A modal owner also keeps every other key press from the screens
// beneath it (their held keys may still be released).
eng::EventListenerKeyboard* listenKeys(eng::Node* owner,
                                       std::function<bool(eng::KeyCode key, bool pressed)> onKey, bool modal);
// The back key: Esc, which the gamepad's Back and East buttons also send.
inline bool isBackKey(eng::KeyCode key) {
    return key == eng::KeyCode::ESCAPE;
}

// True when the director already has the next scene waiting: a second tap in the same frame
// must not start a second level, spend stamina twice or open a second panel.
bool sceneChangePending();
// Replaces the running scene unless a change is already pending or the scene is null; false
// when nothing was done.
bool replaceScene(eng::Scene* scene);

}  // namespace panel
