// Tile layers stretched by a scale that is not whole (a 1280 × 720 design on a 1920 × 1080
// screen is 1.5) must not show seams of the neighbouring tiles of their tileset image.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/io/TMXTiledMap.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RenderTestUtil.h"

namespace {

using rendertest::blue;
using rendertest::green;
using rendertest::red;

class TileEdgesTest : public rendertest::GLRenderTest {
protected:
    // A 2 × 2 tileset of 40-pixel tiles: the first red, the other three green; and a 4 × 3 map
    // filled with the red tile only.
    std::string writeMap() {
        rendertest::writePng(dir, "edges.png", 80, 80,
                             [](int x, int y) { return x < 40 && y < 40 ? 0xFF0000FFu : 0x00FF00FFu; });
        std::string path = dir + "/edges.tmx";
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<map version=\"1.10\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"4\" "
               "height=\"3\" tilewidth=\"40\" tileheight=\"40\" infinite=\"0\">\n"
               " <tileset firstgid=\"1\" name=\"edges\" tilewidth=\"40\" tileheight=\"40\" tilecount=\"4\" "
               "columns=\"2\">\n"
               "  <image source=\"edges.png\" width=\"80\" height=\"80\"/>\n"
               " </tileset>\n"
               " <layer id=\"1\" name=\"ground\" width=\"4\" height=\"3\">\n"
               "  <data encoding=\"csv\">\n1,1,1,1,\n1,1,1,1,\n1,1,1,1\n</data>\n"
               " </layer>\n"
               "</map>\n";
        return path;
    }
};

TEST_F(TileEdgesTest, NoNeighbourBleedsInAtAnyScale) {
    const std::string map = writeMap();
    struct Case {
        float scale;
        float x, y;  // where the map's corner lands, in pixels
    };
    const Case cases[] = {{1.f, 0.f, 0.f},     {1.5f, 0.f, 0.f},  {1.5f, 0.25f, 0.75f},
                          {1.37f, 0.5f, 0.5f}, {2.25f, 0.f, 0.f}, {0.75f, 0.3f, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.x << "," << c.y);
        eng::Node* root = eng::Node::create();
        eng::TMXTiledMap* tiles = eng::TMXTiledMap::create(map);
        ASSERT_NE(tiles, nullptr);
        tiles->setScale(c.scale);
        tiles->setPosition(c.x, c.y);
        root->addChild(tiles);
        const int w = int(160 * c.scale + 4), h = int(120 * c.scale + 4);
        auto image = render(root, w, h);
        ASSERT_TRUE(image);
        // Every pixel well inside the map (the outer edge blends with the clear colour).
        int worst = 0, badX = -1, badY = -1;
        for (int y = int(c.y) + 2; y < int(c.y + 120 * c.scale) - 2; ++y)
            for (int x = int(c.x) + 2; x < int(c.x + 160 * c.scale) - 2; ++x) {
                const uint32_t px = at(*image, x, y);
                const int off = std::max(green(px), 255 - red(px)) + blue(px);
                if (off > worst) {
                    worst = off;
                    badX = x;
                    badY = y;
                }
            }
        EXPECT_LE(worst, 2) << "seam of the green neighbour at " << badX << "," << badY;
    }
}

}  // namespace
