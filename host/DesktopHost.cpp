/*
 * Shows toasts, an exit question and a timed video screen on one overlay node that the director
 * keeps across scenes. A modal piece is a named full-screen layer that gets its contents, a touch
 * listener and a key listener before it joins the overlay. Name and visibility together tell
 * whether a piece is open: shown() checks both, and dismiss() clears both a frame before the node
 * goes. Outcomes leave through HostCallbacks, called after the piece has been dismissed.
 */
#include "host/DesktopHost.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"

namespace {

// Toasts lie above modal pieces, so a message stays readable while a dialog is open.
constexpr int kToastZ = 100;
constexpr int kModalZ = 10;
const eng::Color4F kPanelColor{0.08f, 0.08f, 0.1f, 0.86f};
const eng::Color4F kPanelBorder{1.f, 1.f, 1.f, 0.35f};
const eng::Color4F kYesColor{0.93f, 0.55f, 0.13f, 1.f};
const eng::Color4F kNoColor{0.35f, 0.38f, 0.45f, 1.f};

// The overlay root, made on first use (the director keeps it across scenes).
eng::Node* overlayRoot() {
    eng::Director* director = eng::Director::getInstance();
    eng::Node* root = director->getOverlayNode();
    if (!root) {
        root = eng::Node::create();
        root->setName("hostOverlay");
        // From here on getOverlayNode() returns this node, so pieces added by separate calls share
        // one parent and can find each other by name.
        director->setOverlayNode(root);
    }
    return root;
}

// A rounded rectangle centred on the node's origin.
eng::DrawNode* roundedPanel(float width, float height, float radius, const eng::Color4F& fill,
                            const eng::Color4F& border) {
    eng::DrawNode* panel = eng::DrawNode::create();
    std::vector<eng::Vec2> outline;
    const float hw = width / 2.f, hh = height / 2.f;
    // A radius over half the shorter side would make the corner arcs overlap. For 170 by 64 the
    // limit is 32, so 18 passes unchanged.
    radius = std::fmin(radius, std::fmin(hw, hh));
    const eng::Vec2 centres[4] = {{hw - radius, hh - radius},
                                  {-hw + radius, hh - radius},
                                  {-hw + radius, -hh + radius},
                                  {hw - radius, -hh + radius}};
    constexpr int kSegments = 8;
    for (int corner = 0; corner < 4; ++corner) {
        // Each corner adds nine points over 90 degrees, 36 in all, running counterclockwise from
        // the right. The last point of one arc and the first of the next have the same angle but
        // different centres, which gives the straight side between them.
        for (int s = 0; s <= kSegments; ++s) {
            float angle = (corner * 90.f + 90.f * s / kSegments) * 3.14159265f / 180.f;
            outline.push_back(centres[corner] + eng::Vec2(std::cos(angle), std::sin(angle)) * radius);
        }
    }
    // A border with zero alpha also gets zero width, so callers switch it off through the colour
    // alone.
    panel->drawPolygon(outline.data(), static_cast<int>(outline.size()), fill, border.a > 0.f ? 1.5f : 0.f,
                       border);
    panel->setContentSize(eng::Size(width, height));
    return panel;
}

// Can return null when the label cannot be made. Callers check for that and show the piece without
// its text.
eng::Label* caption(const std::string& text, float size) {
    eng::Label* label = eng::Label::createWithTTF(text, DesktopHost::kFont, size);
    if (label) label->setTextColor(eng::Color4B{255, 255, 255, 255});
    return label;
}

// A button face: panel and caption at a position.
void addButton(eng::Node* parent, const std::string& text, const eng::Vec2& at, const eng::Color4F& color) {
    // The face is only a picture. The touch handlers repeat its 170 by 64 size in their inside()
    // tests, so a new size must be set there too, or the drawn button and its touch area would
    // differ.
    eng::DrawNode* face = roundedPanel(170.f, 64.f, 18.f, color, eng::Color4F{1.f, 1.f, 1.f, 0.f});
    face->setPosition(at);
    parent->addChild(face);
    if (eng::Label* label = caption(text, 30.f)) {
        label->setPosition(at);
        parent->addChild(label);
    }
}

// The edges count as inside. For a 170 by 64 button, a point may lie up to 85 to either side of
// the centre and 32 above or below it.
bool inside(const eng::Vec2& point, const eng::Vec2& centre, float width, float height) {
    return std::fabs(point.x - centre.x) <= width / 2.f && std::fabs(point.y - centre.y) <= height / 2.f;
}

// Hides the piece at once (its listeners stop) and removes it in the next frame, so it is not
// freed inside one of its own callbacks.
void dismiss(eng::Node* node) {
    node->setVisible(false);
    // Without its name the outgoing node can no longer be found, so a new piece of the same name
    // can be added in the same frame and looked up without confusion.
    node->setName(std::string());
    node->runAction(eng::RemoveSelf::create());
}

// A full-screen dimmed layer that takes every touch, for modal pieces.
eng::LayerColor* modalLayer(const char* name, uint8_t dim) {
    // The size matches the 1280 by 720 coordinates used for the contents, whose centre is 640,
    // 360. The dim value is the alpha of the black: 100 of 255 leaves the scene visible, 225
    // nearly hides it.
    eng::LayerColor* layer = eng::LayerColor::create(eng::Color4B{0, 0, 0, dim}, 1280.f, 720.f);
    layer->setName(name);
    // The dimming colour is the layer's own; its contents keep theirs.
    layer->setCascadeColorEnabled(false);
    return layer;
}

// Esc (the gamepad's Back and East) and Enter (Start) on a dialog, as its buttons: the dialog
// keeps those two keys from the screen below; the others go on as before.
void listenForKeys(eng::Node* dialog, std::function<void()> onBack, std::function<void()> onEnter) {
    auto* keys = eng::EventListenerKeyboard::create();
    auto handle = [dialog, onBack, onEnter](eng::KeyCode key, bool pressed, eng::Event* event) {
        // An empty callback means the key is not this dialog's, and it travels on to other
        // listeners.
        const bool back = key == eng::KeyCode::ESCAPE && onBack;
        const bool enter = key == eng::KeyCode::ENTER && onEnter;
        if (!back && !enter) return;
        // Comes before the pressed test so that the release is held back as well. Otherwise the
        // screen below would see a release without its press.
        event->stopPropagation();
        // A dismissed dialog lives on until the next frame. This check keeps a second press in
        // that gap from acting again.
        if (!pressed || !dialog->isVisible()) return;
        if (back)
            onBack();
        else
            onEnter();
    };
    keys->onKeyPressed = [handle](eng::KeyCode key, eng::Event* event) { handle(key, true, event); };
    keys->onKeyReleased = [handle](eng::KeyCode key, eng::Event* event) { handle(key, false, event); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, dialog);
}

}  // namespace

eng::DrawNode* DesktopHost::panel(float width, float height, float radius) {
    return roundedPanel(width, height, radius, kPanelColor, eng::Color4F{1.f, 1.f, 1.f, 0.f});
}

eng::Node* DesktopHost::overlay() {
    return overlayRoot();
}

// Looks without creating the overlay. A piece that is hidden but not yet removed counts as gone,
// so its successor may open at once.
eng::Node* DesktopHost::shown(const char* name) {
    eng::Node* root = eng::Director::getInstance()->getOverlayNode();
    if (!root) return nullptr;
    eng::Node* node = root->getChildByName(name);
    return node && node->isVisible() ? node : nullptr;
}

void DesktopHost::showToast(const std::string& text) {
    eng::Node* root = overlayRoot();
    if (eng::Node* old = shown(kToastName)) dismiss(old);

    eng::Node* toast = eng::Node::create();
    toast->setName(kToastName);
    toast->setPosition(640.f, 150.f);
    eng::Label* label = caption(text, 28.f);
    // Without a label the fallback size still gives a panel of 160 by 66.
    eng::Size textSize = label ? label->getContentSize() : eng::Size(0.f, 30.f);
    // The panel adds 32 on either side of the text and 18 above and below it, but is never
    // narrower than 160: text 200 wide gives 264, text 50 wide gives 160.
    toast->addChild(roundedPanel(std::fmax(textSize.width + 64.f, 160.f), textSize.height + 36.f, 22.f,
                                 kPanelColor, eng::Color4F{1.f, 1.f, 1.f, 0.f}));
    if (label) toast->addChild(label);
    // The fade runs on the toast node, which draws nothing itself. Cascading carries its opacity
    // to the panel and the label.
    toast->setCascadeOpacityEnabled(true);
    constexpr float kFade = 0.25f;
    // The fade is part of kToastSeconds, so the toast is gone when that time is up.
    toast->runAction(eng::Sequence::create(eng::DelayTime::create(kToastSeconds - kFade),
                                           eng::FadeOut::create(kFade), eng::RemoveSelf::create()));
    root->addChild(toast, kToastZ);
}

void DesktopHost::exitGame() {
    // A repeated request while the question is open changes nothing, so dialogs do not stack.
    if (shown(kExitDialogName)) return;
    eng::LayerColor* dialog = modalLayer(kExitDialogName, 100);

    eng::DrawNode* panel = roundedPanel(540.f, 290.f, 28.f, kPanelColor, kPanelBorder);
    panel->setPosition(640.f, 360.f);
    dialog->addChild(panel);
    if (eng::Label* title = caption("确定退出游戏吗？", 36.f)) {
        title->setPosition(640.f, 410.f);
        dialog->addChild(title);
    }
    const eng::Vec2 yes(kYesX, kDialogButtonY), no(kNoX, kDialogButtonY);
    addButton(dialog, "确定", yes, kYesColor);
    addButton(dialog, "取消", no, kNoColor);

    // Every touch stops here; a button acts when a touch that began on it ends on it.
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->setModal(true);
    // Claiming each touch, even one outside the buttons, is what brings its end to the handler
    // below and keeps it from the game.
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [dialog, yes, no](eng::Touch* touch, eng::Event*) {
        auto on = [&](const eng::Vec2& button) {
            // Both ends of the touch must lie on the same button. Sliding off before lifting
            // cancels the press, and sliding on from elsewhere does not count.
            return inside(touch->getStartLocation(), button, 170.f, 64.f) &&
                   inside(touch->getLocation(), button, 170.f, 64.f);
        };
        if (on(yes)) {
            eng::log("host: exit confirmed");
            // Dismissed before the callback, so the dialog is already hidden and nameless whatever
            // the callback does. The Enter handler below keeps the same order.
            dismiss(dialog);
            HostCallbacks::exitConfirmed();
        } else if (on(no)) {
            dismiss(dialog);
        }
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               dialog);
    // Back acts as the cancel button and Enter as the confirm button.
    listenForKeys(
        dialog, [dialog] { dismiss(dialog); },
        [dialog] {
            eng::log("host: exit confirmed");
            dismiss(dialog);
            HostCallbacks::exitConfirmed();
        });
    overlayRoot()->addChild(dialog, kModalZ);
}

void DesktopHost::SDKshipin() {
    // A second request while the video runs is ignored, so its countdown is not restarted.
    if (shown(kVideoName)) return;
    eng::LayerColor* video = modalLayer(kVideoName, 225);

    eng::DrawNode* screen =
        roundedPanel(880.f, 495.f, 12.f, eng::Color4F{0.16f, 0.2f, 0.32f, 1.f}, kPanelBorder);
    screen->setPosition(640.f, 360.f);
    video->addChild(screen);
    // A play sign above the caption and a progress bar along the bottom of the "screen".
    eng::DrawNode* play = eng::DrawNode::create();
    play->drawSolidCircle(eng::Vec2(640.f, 480.f), 52.f, 0.f, 48, eng::Color4F{1.f, 1.f, 1.f, 0.18f});
    play->drawTriangle(eng::Vec2(622.f, 508.f), eng::Vec2(622.f, 452.f), eng::Vec2(670.f, 480.f),
                       eng::Color4F{1.f, 1.f, 1.f, 0.9f});
    video->addChild(play);
    eng::DrawNode* track = eng::DrawNode::create();
    track->drawSolidRect(eng::Vec2(220.f, 136.f), eng::Vec2(1060.f, 144.f),
                         eng::Color4F{1.f, 1.f, 1.f, 0.2f});
    video->addChild(track);
    eng::DrawNode* progress = eng::DrawNode::create();
    // Drawn from the node's own origin so that setScaleX() grows it rightwards from the left end.
    // At full scale its 840 by 8 covers the track exactly, from 220 to 1060.
    progress->drawSolidRect(eng::Vec2(0.f, 0.f), eng::Vec2(840.f, 8.f), kYesColor);
    progress->setPosition(220.f, 136.f);
    progress->setScaleX(0.f);
    video->addChild(progress);
    if (eng::Label* title = caption("视频广告播放中…", 40.f)) {
        title->setPosition(640.f, 380.f);
        video->addChild(title);
    }
    eng::Label* countdown = caption("", 30.f);
    if (countdown) {
        countdown->setPosition(640.f, 310.f);
        video->addChild(countdown);
    }
    const eng::Vec2 close(kVideoCloseX, kVideoCloseY);
    addButton(video, "关闭", close, kNoColor);

    // Shared by the timer and the close button; the node owns both callbacks.
    auto state = std::make_shared<double>(0.0);
    // The bar shows the elapsed share and the text the seconds left, rounded up: 2.3 left reads as
    // 3. Taking off 1e-4 first keeps a rounding error such as 3.00001 from reading as 4.
    auto showRemaining = [countdown, progress, state] {
        progress->setScaleX(static_cast<float>(std::fmin(*state / kVideoSeconds, 1.0)));
        if (countdown)
            countdown->setString("奖励倒计时 " +
                                 std::to_string(static_cast<int>(std::ceil(kVideoSeconds - *state - 1e-4))) +
                                 " 秒");
    };
    // Fills in the text and the empty bar now, before the timer's first tick.
    showRemaining();
    video->schedule(
        [video, state, showRemaining](float dt) {
            // After dismissal the node, and with it this timer, may get one more tick. Returning
            // here keeps the reward from being given twice.
            if (!video->isVisible()) return;
            *state += dt;
            // The same 1e-4 allows for the error of summing many frame times. As the video ends at
            // this point, the countdown goes from 1 straight to the end and does not show 0.
            if (*state >= kVideoSeconds - 1e-4) {
                eng::log("host: rewarded video watched to the end");
                dismiss(video);  // hidden: this timer does nothing more until the node goes
                HostCallbacks::videoRewarded();
                return;
            }
            showRemaining();
        },
        "play");

    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->setModal(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchEnded = [video, close](eng::Touch* touch, eng::Event*) {
        if (inside(touch->getStartLocation(), close, 170.f, 64.f) &&
            inside(touch->getLocation(), close, 170.f, 64.f)) {
            eng::log("host: rewarded video closed early, no reward");
            // Stops the clock under the key it was scheduled with, so closing early cannot still
            // lead to the reward. Only the timer calls videoRewarded().
            video->unschedule("play");
            dismiss(video);
        }
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               video);
    // Back does the same as the close button. Enter has no callback here, so it is not held back
    // and does not close the video.
    listenForKeys(
        video,
        [video] {
            eng::log("host: rewarded video closed early, no reward");
            video->unschedule("play");
            dismiss(video);
        },
        nullptr);
    overlayRoot()->addChild(video, kModalZ);
}

// Only logs the place: no node is built and no callback is made, so a caller gets no sign of an
// advert ending.
void DesktopHost::SDKchaping(int place) {
    eng::log("host: interstitial advert for place %d (none on the desktop)", place);
}
