// Frame animations. An Animation is a list of sprite frames shown for `delayPerUnit` seconds
// each, `loops` times (-1: forever). Animate plays one on a Sprite: frame i of a loop shows
// from i × delay to (i + 1) × delay after the start.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/core/Action.h"

namespace eng {

class SpriteFrame;

class Animation : public Ref {
public:
    static Animation* create();
    static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit, int loops = 1);
    // One frame per image file (through the texture cache). Missing files are left out (one
    // log line each); null when no frame could be loaded.
    static Animation* createWithFiles(const std::vector<std::string>& files, float delayPerUnit,
                                      int loops = 1);
    bool init() { return true; }

    void addSpriteFrame(SpriteFrame* frame);
    // False (and one log line) when the image is missing.
    bool addSpriteFrameWithFile(const std::string& filename);
    const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return frames_; }

    void setDelayPerUnit(float delay) { delayPerUnit_ = delay; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setLoops(int loops) { loops_ = loops; }
    int getLoops() const { return loops_; }
    // Show the sprite's frame from before the animation again when the animation stops.
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
    // Length of one loop.
    float getDuration() const { return delayPerUnit_ * float(frames_.size()); }
    Animation* clone() const;

    Animation() = default;

private:
    std::vector<RefPtr<SpriteFrame>> frames_;
    float delayPerUnit_ = 0.f;
    int loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

class Animate : public ActionInterval {
public:
    // Null for a null or empty animation.
    static Animate* create(Animation* animation);
    ~Animate() override;
    bool initWithAnimation(Animation* animation);

    Animate* clone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;
    bool isDone() const override;

    Animation* getAnimation() const { return animation_.get(); }
    // Index into the animation's frames of the frame shown last; -1 before the first step.
    int getCurrentFrameIndex() const { return currentFrame_; }

private:
    void showFrameAt(double elapsed);
    RefPtr<Animation> animation_;
    RefPtr<SpriteFrame> originalFrame_;
    int currentFrame_ = -1;
    double foreverElapsed_ = 0.0;
};

}  // namespace eng
