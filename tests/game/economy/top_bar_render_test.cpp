// The top bar drawn with GL: the head is the whole character sprite, and only what falls inside
// the head title's round window may be seen. The bar is drawn once with the head shown and once
// with it hidden; the pixels that change are the part of the character a player sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/Global.h"
#include "economy/TopUI.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "tests/game/menu/MenuRenderFixture.h"

namespace {

// The ring round the head, in the bar's (here the screen's) coordinates.
const eng::Vec2 kRingCentre(60.f, 640.f);
constexpr float kRingOuterRadius = 43.f;

class TopBarRenderTest : public menutest::MenuRenderFixture {
protected:
    void SetUp() override {
        MenuRenderFixture::SetUp();
        if (ctx) Global::getInstance()->bodyPowerTimeStarted = true;
    }
};

TEST_F(TopBarRenderTest, EveryCharactersHeadIsSeenOnlyInsideTheRing) {
    TopUI* bar = TopUI::create();
    ASSERT_NE(bar, nullptr);
    runEmptyScene()->addChild(bar);
    step();
    eng::ui::Button* head = bar->getHeadButton();
    ASSERT_NE(head, nullptr);

    for (int id = 0; id < 27; ++id) {
        SCOPED_TRACE("character " + std::to_string(id));
        bar->updateHeadImage("player" + std::to_string(id), 0);
        step();
        auto shown = capture();
        head->setVisible(false);
        auto hidden = capture();
        head->setVisible(true);
        ASSERT_TRUE(shown && hidden);

        // Every pixel of the sprite's box: outside the ring nothing of the character is drawn.
        const eng::Rect box = head->getBoundingBox();
        int outside = 0;
        for (int y = int(box.getMinY()) - 1; y <= int(box.getMaxY()) + 1; ++y)
            for (int x = std::max(0, int(box.getMinX()) - 1); x <= int(box.getMaxX()) + 1; ++x) {
                const float d = std::hypot(float(x) + 0.5f - kRingCentre.x, float(y) + 0.5f - kRingCentre.y);
                if (d > kRingOuterRadius + 1.f && at(*shown, x, y) != at(*hidden, x, y)) ++outside;
            }
        EXPECT_EQ(outside, 0) << "pixels of the character drawn outside the ring";

        // The face, in the middle of the window, is still there.
        int face = 0;
        for (int y = 640; y < 660; ++y)
            for (int x = 50; x < 70; ++x) face += at(*shown, x, y) != at(*hidden, x, y);
        EXPECT_GT(face, 200) << "of 400 pixels of the face";
    }
}

}  // namespace
