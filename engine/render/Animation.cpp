/*
 * Plays a list of frames on a Sprite by turning elapsed time into a frame index. A finite
 * animation leaves the timing to ActionInterval and gets its progress back in update() as a
 * fraction of the duration, while an endless one keeps its own clock in foreverElapsed_. Both
 * paths end in showFrameAt(), which touches the sprite when the index changes. Animate holds a
 * reference to its Animation, so delay, loops and frames are read anew at every step, but the
 * duration is fixed at init.
 */
#include "engine/render/Animation.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"

namespace eng {

namespace {
// Frame boundaries reached within this much count as reached (float dt sums drift).
constexpr double kFrameEpsilon = 1e-4;
}  // namespace

Animation* Animation::create() {
    return createObject<Animation>();
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit, int loops) {
    Animation* a = create();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->delayPerUnit_ = delayPerUnit;
    a->loops_ = loops;
    return a;
}

Animation* Animation::createWithFiles(const std::vector<std::string>& files, float delayPerUnit, int loops) {
    Animation* a = create();
    for (const std::string& f : files) a->addSpriteFrameWithFile(f);
    if (a->frames_.empty()) {
        log("Animation: none of the %zu frame images could be loaded", files.size());
        return nullptr;
    }
    a->delayPerUnit_ = delayPerUnit;
    a->loops_ = loops;
    return a;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (frame) frames_.emplace_back(frame);
}

bool Animation::addSpriteFrameWithFile(const std::string& filename) {
    SpriteFrame* frame = SpriteFrame::create(filename);
    if (!frame) return false;
    addSpriteFrame(frame);
    return true;
}

// The copy gets its own list, but both lists point to the same SpriteFrame objects.
Animation* Animation::clone() const {
    Animation* a = create();
    a->frames_ = frames_;
    a->delayPerUnit_ = delayPerUnit_;
    a->loops_ = loops_;
    a->restoreOriginalFrame_ = restoreOriginalFrame_;
    return a;
}

// --- Animate ---

Animate* Animate::create(Animation* animation) {
    return createObjectWith<Animate>([&](Animate& a) { return a.initWithAnimation(animation); });
}

Animate::~Animate() = default;

bool Animate::initWithAnimation(Animation* animation) {
    // An empty list must be refused here because showFrameAt() takes a remainder by the frame
    // count.
    if (!animation || animation->getFrames().empty()) return false;
    animation_ = animation;
    // An endless animation gets the length of one loop; isDone() stays false for it whatever the
    // duration.
    int loops = animation->getLoops() < 0 ? 1 : animation->getLoops();
    return initWithDuration(animation->getDuration() * float(loops));
}

Animate* Animate::clone() const {
    return create(animation_->clone());
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    foreverElapsed_ = 0.0;
    // No frame has index -1, so the call below sets the sprite even when the action is started
    // again.
    currentFrame_ = -1;
    originalFrame_ = nullptr;
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        // Must be read before showFrameAt(0.0) replaces the sprite's frame.
        if (animation_->getRestoreOriginalFrame()) originalFrame_ = sprite->getSpriteFrame();
    }
    // The first picture shows at once, not only after the first step (no flash of the old one).
    showFrameAt(0.0);
}

void Animate::step(float dt) {
    if (animation_->getLoops() >= 0) {
        ActionInterval::step(dt);
        return;
    }
    firstTick_ = false;
    foreverElapsed_ += dt;
    showFrameAt(foreverElapsed_);
}

void Animate::update(float t) {
    showFrameAt(double(t) * double(duration_));
}

bool Animate::isDone() const {
    return animation_->getLoops() >= 0 && ActionInterval::isDone();
}

void Animate::showFrameAt(double elapsed) {
    const auto& frames = animation_->getFrames();
    const long n = long(frames.size());
    double delay = animation_->getDelayPerUnit();
    // With a delay of 0.1, an elapsed 0.299995 gives 2.99995, which the epsilon lifts over 3.
    // Without a delay the last frame shows at once.
    long unit = delay > 0.0 ? long(std::floor(elapsed / delay + kFrameEpsilon)) : n - 1;
    if (unit < 0) unit = 0;
    int loops = animation_->getLoops();
    // Holds the last frame at the end instead of wrapping to the first: 4 frames in 2 loops reach
    // unit 8, which becomes 7, index 3.
    if (loops >= 0 && unit >= n * long(loops)) unit = n * long(std::max(loops, 1)) - 1;
    int index = int(unit % n);
    if (index == currentFrame_) return;
    currentFrame_ = index;
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setSpriteFrame(frames[size_t(index)].get());
}

void Animate::stop() {
    if (originalFrame_) {
        if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setSpriteFrame(originalFrame_.get());
        originalFrame_ = nullptr;
    }
    ActionInterval::stop();
}

}  // namespace eng
