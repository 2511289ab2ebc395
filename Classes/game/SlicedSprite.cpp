/*
 * Draws one image as up to nine pieces, so that it fills a box of another size while its corners
 * keep their scale, the edges stretch one way and the middle both ways. All the work happens in
 * init, with the node's origin at the centre of the box.
 */
#include "game/SlicedSprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/Sprite.h"

SlicedSprite* SlicedSprite::create(const std::string& file, const eng::Size& size, float inset) {
    return eng::createObject<SlicedSprite>(file, size, inset);
}

bool SlicedSprite::init(const std::string& file, const eng::Size& size, float inset) {
    if (!Node::init()) return false;
    // Used only to test that the image loads and to measure it; it is never added as a child.
    eng::Sprite* probe = eng::Sprite::create(file);
    if (!probe) {
        eng::log("SlicedSprite: no image %s", file.c_str());
        return false;
    }
    box_ = size;
    const eng::Size image = probe->getContentSize();
    // Keeps at least 2 source pixels for the middle: a 20 x 20 image with inset 12 gets 9. A
    // negative inset becomes 0, which leaves only the middle piece.
    const float in = std::max(0.f, std::min({inset, image.width / 2.f - 1.f, image.height / 2.f - 1.f}));
    // Source columns and rows (image pixels, from the top-left) and their drawn sizes.
    const float srcX[3] = {0.f, in, image.width - in};
    const float srcW[3] = {in, image.width - 2.f * in, in};
    const float srcY[3] = {0.f, in, image.height - in};
    const float srcH[3] = {in, image.height - 2.f * in, in};
    // A box narrower than two rims squeezes them: width 10 with inset 9 gives rims of 5 and no
    // middle.
    const float rimX = std::min(in, size.width / 2.f), rimY = std::min(in, size.height / 2.f);
    const float dstW[3] = {rimX, std::max(0.f, size.width - 2.f * rimX), rimX};
    const float dstH[3] = {rimY, std::max(0.f, size.height - 2.f * rimY), rimY};
    // Left edge of each column and top edge of each row, relative to the centre (y up).
    const float left[3] = {-size.width / 2.f, -size.width / 2.f + dstW[0], size.width / 2.f - dstW[2]};
    const float top[3] = {size.height / 2.f, size.height / 2.f - dstH[0], -size.height / 2.f + dstH[2]};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Also keeps the scale divisions below from dividing by zero.
            if (srcW[col] <= 0.f || srcH[row] <= 0.f || dstW[col] <= 0.f || dstH[row] <= 0.f) continue;
            eng::Sprite* piece =
                eng::Sprite::create(file, eng::Rect(srcX[col], srcY[row], srcW[col], srcH[row]));
            if (!piece) continue;
            piece->setScaleX(dstW[col] / srcW[col]);
            piece->setScaleY(dstH[row] / srcH[row]);
            piece->setPosition(left[col] + dstW[col] / 2.f, top[row] - dstH[row] / 2.f);
            addChild(piece);
        }
    }
    return true;
}
