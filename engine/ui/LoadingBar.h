// A progress bar: the part of its image given by the percent, cut from the left edge
// (Direction::LEFT, filling rightwards) or from the right edge (Direction::RIGHT). Content size:
// the whole image's size, whatever the percent. Anchor: the middle.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/core/Node.h"

namespace eng {

class Texture2D;

namespace ui {

class LoadingBar : public Node {
public:
    enum class Direction { LEFT, RIGHT };

    // Null and one log line when the image cannot be loaded.
    static LoadingBar* create(const std::string& image, float percent = 0.f);
    bool initWithImage(const std::string& image, float percent);
    ~LoadingBar() override;

    // False (the old image stays) when the image cannot be loaded.
    bool loadTexture(const std::string& image);

    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }

    // The shown part of the bar in its own space (origin bottom-left).
    Rect getFilledRect() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;

    LoadingBar();

private:
    RefPtr<Texture2D> texture_;
    float percent_ = 0.f;
    Direction direction_ = Direction::LEFT;
};

}  // namespace ui
}  // namespace eng
