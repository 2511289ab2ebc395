// A push button: normal, pressed and disabled images, an optional title text, and one callback
// for the touch phases. The button claims (and swallows) the touches that begin on it while it
// is enabled and visible; a touch released over it is ENDED, one released elsewhere (or taken
// away by the system, or released after the button was disabled) is CANCELED. The pressed
// image shows while a claimed touch is over it.
// Content size: the normal image's size. Anchor: the middle.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"

namespace eng {

class EventListenerTouchOneByOne;
class Label;
class Sprite;

namespace ui {

enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };

class Button : public Node {
public:
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

    // Null and one log line when the normal image cannot be loaded. Empty pressed or disabled
    // names show the normal image in that state.
    static Button* create(const std::string& normalImage, const std::string& pressedImage = "",
                          const std::string& disabledImage = "");
    bool initWithImages(const std::string& normalImage, const std::string& pressedImage,
                        const std::string& disabledImage);
    ~Button() override;

    // Replaces the images (empty names as in create). False, keeping the old images, when the
    // normal image cannot be loaded; a missing pressed or disabled image is logged and left out.
    bool loadTextures(const std::string& normalImage, const std::string& pressedImage,
                      const std::string& disabledImage);
    bool loadTextureNormal(const std::string& image);
    bool loadTexturePressed(const std::string& image);
    bool loadTextureDisabled(const std::string& image);

    // One callback; a new one replaces the old.
    void addTouchEventListener(TouchCallback callback) { callback_ = std::move(callback); }

    // A disabled button shows its disabled image and lets touches pass to what lies below.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // True while a claimed touch is over the button (the pressed image shows).
    bool isHighlighted() const { return highlighted_; }
    // Presses the button as a tap on it does (BEGAN, then ENDED), for a key or a gamepad:
    // false, doing nothing, while it is disabled or hidden.
    bool activate();

    // On by default: touches that begin on the button reach nothing below it.
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallow_; }

    // World point inside the button's content rectangle (rotation and scale included).
    bool hitTest(const Vec2& worldPoint) const;

    // The title is a text label centred on the button, made on first use.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontName(const std::string& fontFile);
    void setTitleFontSize(float size);
    void setTitleColor(const Color3B& color);
    Label* getTitleLabel() const { return title_; }

    void onEnter() override;
    void onExit() override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;

    Button();

private:
    bool onTouchBegan(const Vec2& location);
    void onTouchMoved(const Vec2& location);
    void onTouchEnded(const Vec2& location);
    void onTouchCancelled();
    void fire(TouchEventType type);
    void ensureTitle();
    Sprite* currentImage() const;

    RefPtr<Sprite> normal_, pressed_, disabled_;
    Label* title_ = nullptr;  // a child of the button
    std::string titleFont_ = "font/HKYuanMini.ttf";
    float titleSize_ = 24.f;
    Color3B titleColor_ = Color3B::WHITE;
    RefPtr<EventListenerTouchOneByOne> listener_;
    TouchCallback callback_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool swallow_ = true;
};

}  // namespace ui
}  // namespace eng
