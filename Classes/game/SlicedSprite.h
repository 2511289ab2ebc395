// An image stretched to any size without stretching its rim: the corners keep their size, the
// edges stretch along themselves and the middle fills the rest (nine slices of one texture).
// The node's position is the centre of the box it fills.
#pragma once

#include <string>

#include "engine/core/Node.h"

class SlicedSprite : public eng::Node {
public:
    // inset: the rim width in image pixels, the same on every side. A box smaller than two
    // rims gets thinner corners. Null (one log line) when the image cannot be loaded.
    static SlicedSprite* create(const std::string& file, const eng::Size& size, float inset);
    bool init(const std::string& file, const eng::Size& size, float inset);

    const eng::Size& getBoxSize() const { return box_; }

private:
    eng::Size box_;
};
