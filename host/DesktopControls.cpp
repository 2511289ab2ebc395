/*
 * Turns key presses into volume and mute changes and shows the result on the overlay. The settings
 * store holds the state: each change reads it, computes the new pair, writes it with keep(),
 * passes it to the audio engine with apply() and redraws the indicator. At start-up the saved pair
 * goes to the engine alone, with no write and no indicator. The listener sits on a named node of
 * the overlay.
 */
#include "host/DesktopControls.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/DrawNode.h"
#include "host/DesktopHost.h"

namespace {

// Between the host's modal pieces at 10 and its toasts at 100.
constexpr int kIndicatorZ = 90;  // under the toasts, over everything else
constexpr const char* kListenerNodeName = "hostKeys";
const eng::Color4F kLit{1.f, 1.f, 1.f, 0.95f};
const eng::Color4F kUnlit{1.f, 1.f, 1.f, 0.22f};
const eng::Color4F kMutedRed{0.95f, 0.3f, 0.25f, 1.f};

// Shared by install(), uninstall() and the key listener. The listener reads it at each press
// instead of capturing it, so a later install() can change the test without a new listener.
std::function<bool()>& menuTest() {
    static std::function<bool()> test;
    return test;
}

void keep(int steps, bool muted) {
    eng::SettingsStore* settings = eng::SettingsStore::getInstance();
    settings->setIntegerForKey(DesktopControls::kVolumeKey, steps);
    settings->setBoolForKey(DesktopControls::kMutedKey, muted);
}

// A speaker, the ten steps as rising bars, and a red stroke across the speaker when muted.
void drawIndicator(eng::DrawNode* d, int steps, bool muted) {
    constexpr float w = 230.f;
    const float sx = -w / 2 + 22.f;
    const eng::Vec2 body[4] = {{sx, -7.f}, {sx + 10.f, -7.f}, {sx + 10.f, 7.f}, {sx, 7.f}};
    d->drawPolygon(body, 4, muted ? kUnlit : kLit, 0.f, kLit);
    const eng::Vec2 cone[4] = {{sx + 10.f, -7.f}, {sx + 24.f, -17.f}, {sx + 24.f, 17.f}, {sx + 10.f, 7.f}};
    d->drawPolygon(cone, 4, muted ? kUnlit : kLit, 0.f, kLit);
    if (muted) d->drawSegment({sx - 4.f, -16.f}, {sx + 30.f, 16.f}, 2.5f, kMutedRed);
    const float bx = sx + 42.f;
    for (int i = 0; i < DesktopControls::kSteps; ++i) {
        // Bars stand on y = -16 and rise 2.8 a step: the first ends at -5.2, the tenth at 20. They
        // span x from -51 to 93, inside the panel's 115 on either side.
        const float x = bx + i * 15.f, top = -14.f + 2.8f * (i + 1);
        // With 4 steps, bars 0 to 3 are lit. Muting dims all ten, though the step count is kept.
        const bool lit = !muted && i < steps;
        d->drawSolidRect({x, -16.f}, {x + 9.f, top + 6.f}, lit ? kLit : kUnlit);
    }
}

// At the top centre: the corners hold the game's own buttons.
void showIndicator(int steps, bool muted) {
    eng::Node* root = DesktopHost::overlay();
    // Removing the old one first leaves a single indicator and restarts its time when a key is
    // pressed repeatedly.
    if (eng::Node* old = root->getChildByName(DesktopControls::kIndicatorName)) old->removeFromParent();
    eng::DrawNode* indicator = DesktopHost::panel(230.f, 56.f, 20.f);
    indicator->setName(DesktopControls::kIndicatorName);
    drawIndicator(indicator, steps, muted);
    indicator->setPosition(640.f, 720.f - 46.f);
    constexpr float kFade = 0.3f;
    // The fade is taken out of the total: 1.2 s at full strength, then 0.3 s fading, makes 1.5 s.
    indicator->runAction(
        eng::Sequence::create(eng::DelayTime::create(DesktopControls::kIndicatorSeconds - kFade),
                              eng::FadeOut::create(kFade), eng::RemoveSelf::create()));
    root->addChild(indicator, kIndicatorZ);
}

void apply(int steps, bool muted) {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    // The engine takes a fraction, so 7 steps give 0.7. The cast avoids integer division, which
    // would give 0 for anything below full.
    audio->setVolume(float(steps) / float(DesktopControls::kSteps));
    audio->setMuted(muted);
}

}  // namespace

int DesktopControls::volumeSteps() {
    // The clamp covers stored values out of range: 37 reads as 10 and -2 as 0. A missing key gives
    // full volume.
    return std::clamp(eng::SettingsStore::getInstance()->getIntegerForKey(kVolumeKey, kSteps), 0, kSteps);
}

void DesktopControls::applySavedVolume() {
    apply(volumeSteps(), eng::SettingsStore::getInstance()->getBoolForKey(kMutedKey, false));
}

void DesktopControls::toggleMute() {
    const int steps = volumeSteps();
    const bool muted = !eng::SettingsStore::getInstance()->getBoolForKey(kMutedKey, false);
    keep(steps, muted);
    apply(steps, muted);
    showIndicator(steps, muted);
}

void DesktopControls::stepVolume(int delta) {
    // A step from the keys also unmutes: the player wants to hear the change.
    const int steps = std::clamp(volumeSteps() + delta, 0, kSteps);
    // At either end the step count stays put, but the call still unmutes and shows the indicator.
    keep(steps, false);
    apply(steps, false);
    showIndicator(steps, false);
}

bool DesktopControls::isOwnKey(eng::KeyCode key) {
    // Keep this list equal to the cases of the switch in install().
    return key == eng::KeyCode::M || key == eng::KeyCode::MINUS || key == eng::KeyCode::EQUALS ||
           key == eng::KeyCode::PAD_LEFT_SHOULDER || key == eng::KeyCode::PAD_RIGHT_SHOULDER;
}

void DesktopControls::install(std::function<bool()> onMenu) {
    menuTest() = std::move(onMenu);
    eng::Node* root = DesktopHost::overlay();
    // A second call has already replaced the test above. Stopping here avoids a second listener,
    // which would make each press count twice.
    if (root->getChildByName(kListenerNodeName)) return;
    eng::Node* holder = eng::Node::create();
    holder->setName(kListenerNodeName);
    auto* listener = eng::EventListenerKeyboard::create();
    listener->onKeyPressed = [](eng::KeyCode key, eng::Event*) {
        // An empty test counts as a menu. Only the shoulder buttons depend on the answer.
        const bool menu = !menuTest() || menuTest()();
        switch (key) {
            case eng::KeyCode::M:
                toggleMute();
                break;
            case eng::KeyCode::MINUS:
                stepVolume(-1);
                break;
            case eng::KeyCode::EQUALS:
                stepVolume(1);
                break;
            case eng::KeyCode::PAD_LEFT_SHOULDER:
                if (menu) stepVolume(-1);
                break;
            case eng::KeyCode::PAD_RIGHT_SHOULDER:
                if (menu) stepVolume(1);
                break;
            default:
                break;
        }
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               holder);
    root->addChild(holder);
}

void DesktopControls::uninstall() {
    menuTest() = nullptr;
    // Asks the director directly, because DesktopHost::overlay() would create the node just to
    // search it.
    if (eng::Node* root = eng::Director::getInstance()->getOverlayNode())
        if (eng::Node* holder = root->getChildByName(kListenerNodeName)) holder->removeFromParent();
}
