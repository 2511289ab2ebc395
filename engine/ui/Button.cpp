/*
 * Turns touches on a node's rectangle into callback phases and draws the image that fits the
 * current state. While the button is on the stage it keeps a touch listener registered; the
 * handlers update the highlight first and then report through fire(), and draw() picks the image
 * from the enabled and highlighted flags. The images are held apart from the node tree, whereas
 * the title is a real child, built on first use. The listener captures a bare pointer to the
 * button, so it has to be unregistered before the button dies.
 */
#include "engine/ui/Button.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

namespace eng::ui {

namespace {
// Optional images: empty means "none"; a missing file is logged by the sprite.
RefPtr<Sprite> loadOptional(const std::string& image) {
    if (image.empty()) return {};
    return RefPtr<Sprite>(Sprite::create(image));
}
}  // namespace

Button::Button() = default;

Button::~Button() {
    // Asking only for an existing director keeps a button destroyed at shutdown from creating a
    // new one. After onExit() there is no listener left and nothing to do.
    Director* director = Director::getInstanceIfExists();
    if (listener_ && director) director->getEventDispatcher()->removeEventListener(listener_.get());
}

Button* Button::create(const std::string& normalImage, const std::string& pressedImage,
                       const std::string& disabledImage) {
    return createObjectWith<Button>(
        [&](Button& object) { return object.initWithImages(normalImage, pressedImage, disabledImage); });
}

bool Button::initWithImages(const std::string& normalImage, const std::string& pressedImage,
                            const std::string& disabledImage) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setCascadeOpacityEnabled(true);
    if (!loadTextures(normalImage, pressedImage, disabledImage)) {
        log("Button: cannot create a button without its normal image \"%s\"", normalImage.c_str());
        return false;
    }
    return true;
}

bool Button::loadTextures(const std::string& normalImage, const std::string& pressedImage,
                          const std::string& disabledImage) {
    // The normal image goes first because it alone can fail the call: returning here leaves all
    // three old images in place. The results of the other two are ignored.
    if (!loadTextureNormal(normalImage)) return false;
    loadTexturePressed(pressedImage);
    loadTextureDisabled(disabledImage);
    return true;
}

bool Button::loadTextureNormal(const std::string& image) {
    // Loaded into a local first, so a failure leaves the old image and content size untouched.
    RefPtr<Sprite> sprite = loadOptional(image);
    if (!sprite) return false;
    normal_ = sprite;
    setContentSize(normal_->getContentSize());
    // The title's position is worked out from the content size, so it has to be centred again when
    // a new image changes that size.
    if (title_) title_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    return true;
}

bool Button::loadTexturePressed(const std::string& image) {
    // Unlike the normal image, the old one is dropped even when the new one fails to load. An
    // empty name clears the image and counts as success.
    pressed_ = loadOptional(image);
    return image.empty() || pressed_;
}

bool Button::loadTextureDisabled(const std::string& image) {
    disabled_ = loadOptional(image);
    return image.empty() || disabled_;
}

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    // A touch already claimed stays claimed: its moves are still reported, and its end becomes
    // CANCELED unless the button is enabled again before the release.
    if (!enabled) highlighted_ = false;
}

void Button::setSwallowTouches(bool swallow) {
    swallow_ = swallow;
    if (listener_) listener_->setSwallowTouches(swallow);
}

bool Button::hitTest(const Vec2& worldPoint) const {
    // Scaled to nothing, it covers no point (and undoing a flat transform would leave every
    // point where it was, putting the button in the screen's corner).
    const AffineTransform toWorld = getNodeToWorldTransform();
    // A zero determinant means the transform has no inverse. A horizontal scale of 0 without
    // rotation gives a = 0 and b = 0, so 0 * d - 0 * c = 0.
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0.f) return false;
    const Vec2 local = convertToNodeSpace(worldPoint);
    return Rect(0.f, 0.f, contentSize_.width, contentSize_.height).containsPoint(local);
}

void Button::ensureTitle() {
    if (title_) return;
    // When no label can be made, title_ stays null and the next setTitleText() tries again with
    // the current font and size.
    title_ = Label::createWithTTF("", titleFont_, titleSize_);
    if (!title_) return;
    title_->setColor(titleColor_);
    title_->setPosition(contentSize_.width / 2, contentSize_.height / 2);
    addChild(title_, 1);
}

void Button::setTitleText(const std::string& text) {
    ensureTitle();
    if (title_) title_->setString(text);
}

std::string Button::getTitleText() const {
    return title_ ? title_->getString() : std::string();
}

void Button::setTitleFontName(const std::string& fontFile) {
    titleFont_ = fontFile;
    if (!title_) return;
    // Fonts are chosen when a label is made: rebuild the label with the old text.
    std::string text = title_->getString();
    // The text was copied beforehand because removing the child may destroy the label. title_ is a
    // plain pointer and must be cleared, or ensureTitle() would take the old label for a live one.
    removeChild(title_);
    title_ = nullptr;
    setTitleText(text);
}

void Button::setTitleFontSize(float size) {
    titleSize_ = size;
    if (!title_) return;
    std::string text = title_->getString();
    removeChild(title_);
    title_ = nullptr;
    setTitleText(text);
}

void Button::setTitleColor(const Color3B& color) {
    titleColor_ = color;
    if (title_) title_->setColor(color);
}

void Button::onEnter() {
    Node::onEnter();
    // One listener at a time: a second registration would report every touch twice.
    if (listener_) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(swallow_);
    listener_->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch->getLocation()); };
    listener_->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch->getLocation()); };
    listener_->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch->getLocation()); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { onTouchCancelled(); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                          this);
}

void Button::onExit() {
    // A touch held when the button leaves the stage can never end on it.
    highlighted_ = false;
    if (listener_) {
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener_.get());
        // Dropping the listener lets the next onEnter() build and register a new one.
        listener_.reset();
    }
    Node::onExit();
}

bool Button::onTouchBegan(const Vec2& location) {
    // Returning false leaves the touch unclaimed, so no later phase of it reaches this button.
    if (!enabled_ || !isVisible() || !hitTest(location)) return false;
    highlighted_ = true;
    fire(TouchEventType::BEGAN);
    return true;
}

void Button::onTouchMoved(const Vec2& location) {
    // Sliding off clears the highlight and sliding back restores it. MOVED is reported in both
    // cases, even while the button is disabled.
    highlighted_ = enabled_ && hitTest(location);
    fire(TouchEventType::MOVED);
}

void Button::onTouchEnded(const Vec2& location) {
    // A button disabled while it was held must not act when the touch lifts.
    const bool released = enabled_ && hitTest(location);
    // Cleared before the callback runs, so the callback already sees the button unpressed.
    highlighted_ = false;
    fire(released ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Button::onTouchCancelled() {
    highlighted_ = false;
    fire(TouchEventType::CANCELED);
}

bool Button::activate() {
    if (!enabled_ || !isVisible()) return false;
    // The BEGAN callback may remove the button, yet enabled_ is read and fire() called again
    // afterwards; the reference held inside the first fire() has ended by then.
    RefPtr<Button> keep(this);
    fire(TouchEventType::BEGAN);
    // As a touch lifted from a button that was disabled meanwhile: cancelled.
    fire(enabled_ ? TouchEventType::ENDED : TouchEventType::CANCELED);
    return true;
}

void Button::fire(TouchEventType type) {
    if (!callback_) return;
    // The callback may remove the button (closing a panel); keep it alive until we return.
    RefPtr<Button> keep(this);
    // A callback may install another one through addTouchEventListener(). Calling a copy keeps the
    // running function and its captures from being destroyed under it.
    TouchCallback callback = callback_;
    callback(this, type);
}

Sprite* Button::currentImage() const {
    // Disabled wins over pressed, and a state without its own image falls through to the normal
    // one.
    if (!enabled_ && disabled_) return disabled_.get();
    if (highlighted_ && pressed_) return pressed_.get();
    return normal_.get();
}

void Button::draw(Renderer& renderer, const AffineTransform& transform) {
    Sprite* image = currentImage();
    if (!image) return;
    // The images are not children; they are drawn centred on the button in its colour.
    const Size& size = image->getContentSize();
    AffineTransform offset;
    // Half the size difference on each side: an 80 by 30 image on a 100 by 40 button moves by 10
    // and 5. A larger image gets a negative offset and sticks out evenly.
    offset.tx = (contentSize_.width - size.width) / 2;
    offset.ty = (contentSize_.height - size.height) / 2;
    // Opacity and colour reach children through the node tree; these sprites are outside it, so
    // they are handed over before each draw.
    image->updateDisplayedOpacity(getDisplayedOpacity());
    image->updateDisplayedColor(getDisplayedColor());
    image->draw(renderer, transform * offset);
}

}  // namespace eng::ui
