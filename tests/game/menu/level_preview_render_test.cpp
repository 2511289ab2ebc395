// The confirmation panel drawn with GL for committed levels: every player and every exit door
// of the preview must be seen on the screen, inside the preview's frame, and not hidden by the
// tiles or by another marker. Each marker is drawn once shown and once hidden; the pixels it
// changes are the part of it a player sees.
//
// With JUMPGAME_PREVIEW_PNG_DIR set, the panels are also written there as PNGs
// (confirm-levelN.png) to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/TMXTiledMap.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "menu/ConfirmEnterPass.h"
#include "tests/game/menu/MenuRenderFixture.h"

namespace {

using rendertest::blue;
using rendertest::green;
using rendertest::red;

class LevelPreviewRenderTest : public menutest::MenuRenderFixture {
protected:
    // The panel of a level, opened on an empty scene and grown to its full size.
    ConfirmEnterPass* openPanel(int level) {
        runEmptyScene()->addChild(ConfirmEnterPass::create(level));
        step(frames(0.6f));
        return menutest::findNode<ConfirmEnterPass>(running());
    }

    // The marker sprites of the preview showing this picture.
    static std::vector<eng::Sprite*> spritesOf(eng::TMXTiledMap* map, const std::string& file) {
        std::vector<eng::Sprite*> out;
        eng::Texture2D* t = eng::TextureCache::getInstance()->addImage(file);
        for (eng::Node* child : map->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(child); s && t && s->getTexture() == t) out.push_back(s);
        return out;
    }

    // The marker's box on the screen, in design pixels.
    static eng::Rect screenBox(eng::Sprite* s) {
        const eng::Rect box = s->getBoundingBox();
        const eng::Vec2 lo = s->getParent()->convertToWorldSpace(box.origin);
        const eng::Vec2 hi = s->getParent()->convertToWorldSpace({box.getMaxX(), box.getMaxY()});
        return {lo, eng::Size(hi.x - lo.x, hi.y - lo.y)};
    }

    // How many pixels of the box the marker changes: drawn shown (`shown`) and hidden.
    int visiblePixels(eng::Sprite* s, const eng::Image& shown) {
        s->setVisible(false);
        auto hidden = capture();
        s->setVisible(true);
        if (!hidden) return 0;
        const eng::Rect box = screenBox(s);
        int changed = 0;
        for (int y = std::max(0, int(box.getMinY())); y < std::min(720, int(box.getMaxY()) + 1); ++y)
            for (int x = std::max(0, int(box.getMinX())); x < std::min(1280, int(box.getMaxX()) + 1); ++x) {
                const uint32_t a = at(shown, x, y), b = at(*hidden, x, y);
                const int d =
                    std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b));
                changed += d > 48;
            }
        return changed;
    }
};

// One level of each chapter with one player, and levels with two and three players on lanes
// and doors close together.
TEST_F(LevelPreviewRenderTest, PlayersAndDoorsAreSeenInsideThePreview) {
    const int levels[] = {1, 3, 10, 18, 19, 38, 45, 57, 60, 76};
    const char* dump = std::getenv("JUMPGAME_PREVIEW_PNG_DIR");
    for (int level : levels) {
        SCOPED_TRACE("level " + std::to_string(level));
        ConfirmEnterPass* panel = openPanel(level);
        ASSERT_NE(panel, nullptr);
        eng::TMXTiledMap* map = panel->getPreviewMap();
        ASSERT_NE(map, nullptr);
        auto shown = capture();
        ASSERT_TRUE(shown);
        if (dump) shown->saveToFile(std::string(dump) + "/confirm-level" + std::to_string(level) + ".png");

        // The preview's frame: the whole map on the screen.
        const eng::Vec2 lo = map->convertToWorldSpace({0.f, 0.f});
        const eng::Vec2 hi = map->convertToWorldSpace({1280.f, 720.f});
        const auto players = spritesOf(map, "player/player0/stay0.png");
        const auto doors = spritesOf(map, "obstacle/door.png");
        const eng::TMXObjectGroup* spawns = map->getObjectGroup("player");
        ASSERT_NE(spawns, nullptr);
        EXPECT_EQ(players.size(), spawns->getObjects().size());
        EXPECT_FALSE(doors.empty());

        std::vector<eng::Sprite*> markers = players;
        markers.insert(markers.end(), doors.begin(), doors.end());
        for (size_t i = 0; i < markers.size(); ++i) {
            eng::Sprite* marker = markers[i];
            const eng::Rect box = screenBox(marker);
            SCOPED_TRACE(testing::Message() << (i < players.size() ? "player" : "door") << " at "
                                            << box.getMidX() << "," << box.getMidY());
            EXPECT_GE(box.getMidX(), lo.x);
            EXPECT_LE(box.getMidX(), hi.x);
            EXPECT_GE(box.getMidY(), lo.y);
            EXPECT_LE(box.getMidY(), hi.y);
            // Big enough to be told apart at a glance (a player in the level is 52 x 60).
            EXPECT_GE(box.size.height, 18.f);
            // A third of its box shows: the rest is the picture's own transparent corners.
            const int seen = visiblePixels(marker, *shown);
            EXPECT_GE(seen, int(box.size.width * box.size.height / 3.f));
        }
        panel->removeFromParent();
    }
}

}  // namespace
