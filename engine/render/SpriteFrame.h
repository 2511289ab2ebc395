// A rectangle of a texture. Rectangles are in texture pixels with the origin at the
// picture's top-left corner (y grows downwards), as in image editors and atlases.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Texture2D;

class SpriteFrame : public Ref {
public:
    // The whole image file (through the texture cache); null and one log line when missing.
    static SpriteFrame* create(const std::string& filename);
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool init(Texture2D* texture, const Rect& rect);

    Texture2D* getTexture() const { return texture_.get(); }
    const Rect& getRect() const { return rect_; }
    Size getOriginalSize() const { return rect_.size; }
    SpriteFrame* clone() const;

    SpriteFrame() = default;

private:
    RefPtr<Texture2D> texture_;
    Rect rect_;
};

}  // namespace eng
