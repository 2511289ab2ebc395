// Loading bar: the filled part for each direction and percent, and the quad it submits.
#include <gtest/gtest.h>

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/ui/LoadingBar.h"
#include "tests/support/TestEnv.h"

namespace {

using eng::ui::LoadingBar;

class QuadRenderer : public eng::Renderer {
public:
    void beginFrame(const eng::Color4F&) override {}
    void endFrame() override {}
    void drawQuad(const eng::QuadCommand& q) override { quads.push_back(q); }
    void drawTriangles(const eng::TrianglesCommand&) override {}
    void addCustomCommand(std::function<void()> c) override { c(); }
    unsigned getDrawCalls() const override { return 0; }
    bool isDrawing() const override { return true; }
    std::vector<eng::QuadCommand> quads;
};

class LoadingBarTest : public ::testing::Test {
protected:
    // Releases what create() left in the pool. The tests hold their bars in a RefPtr, which keeps
    // a bar alive for the whole test body.
    void TearDown() override { eng::AutoreleasePool::instance().drain(); }
};

TEST_F(LoadingBarTest, FilledPartFollowsPercentAndDirection) {
    eng::RefPtr<LoadingBar> bar(LoadingBar::create("engine/ui/bar.png", 25.f));  // 200 x 20
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->getContentSize(), eng::Size(200, 20));
    struct Case {
        LoadingBar::Direction direction;
        float percent;
        float expectedPercent;
        eng::Rect filled;
    };
    // The filled width is 200 x percent / 100, so 25 gives 50, starting at 0 for LEFT and at 200 -
    // 50 = 150 for RIGHT. The 362/363 case gives about 199.45 and shows that the width is not
    // rounded to whole pixels. Values beyond 0..100 are clamped, and an empty RIGHT bar sits at x
    // 200 with no width.
    const Case cases[] = {
        {LoadingBar::Direction::LEFT, 25.f, 25.f, {0, 0, 50, 20}},
        {LoadingBar::Direction::RIGHT, 25.f, 25.f, {150, 0, 50, 20}},
        {LoadingBar::Direction::LEFT, 100.f * 362 / 363, 100.f * 362 / 363, {0, 0, 200.f * 362 / 363, 20}},
        {LoadingBar::Direction::LEFT, 130.f, 100.f, {0, 0, 200, 20}},
        {LoadingBar::Direction::RIGHT, -5.f, 0.f, {200, 0, 0, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        bar->setDirection(c.direction);
        bar->setPercent(c.percent);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.expectedPercent);
        const eng::Rect r = bar->getFilledRect();
        EXPECT_FLOAT_EQ(r.origin.x, c.filled.origin.x);
        EXPECT_FLOAT_EQ(r.size.width, c.filled.size.width);
        EXPECT_FLOAT_EQ(r.size.height, 20.f);
        // The content size belongs to the whole bar, so layout and anchoring do not shift as the
        // percent changes.
        EXPECT_EQ(bar->getContentSize(), eng::Size(200, 20));  // whatever the percent
    }
}

TEST_F(LoadingBarTest, DrawsOnlyTheFilledPartOfTheImage) {
    eng::RefPtr<LoadingBar> bar(LoadingBar::create("engine/ui/bar.png", 25.f));
    ASSERT_TRUE(bar);
    bar->setPosition(300, 100);  // anchor middle: spans 200..400 x 90..110
    QuadRenderer renderer;
    bar->visit(renderer, eng::AffineTransform::IDENTITY);
    ASSERT_EQ(renderer.quads.size(), 1u);
    // Vertex 0 is the lower left corner and vertex 3 the upper right one.
    const eng::Vertex* v = renderer.quads[0].vertices;
    EXPECT_FLOAT_EQ(v[0].x, 200.f);
    EXPECT_FLOAT_EQ(v[0].y, 90.f);
    EXPECT_FLOAT_EQ(v[3].x, 250.f);
    EXPECT_FLOAT_EQ(v[3].y, 110.f);
    // The image is cropped, not squeezed: 50 of 200 pixels end at u 0.25. The lower edge has v 1
    // because v runs down the image.
    EXPECT_FLOAT_EQ(v[1].u, 0.25f);
    EXPECT_FLOAT_EQ(v[0].v, 1.f);

    bar->setDirection(LoadingBar::Direction::RIGHT);
    renderer.quads.clear();
    bar->visit(renderer, eng::AffineTransform::IDENTITY);
    ASSERT_EQ(renderer.quads.size(), 1u);
    // The right quarter starts at 400 - 50 = 350 on the screen and at u 0.75 in the image.
    EXPECT_FLOAT_EQ(renderer.quads[0].vertices[0].x, 350.f);
    EXPECT_FLOAT_EQ(renderer.quads[0].vertices[0].u, 0.75f);

    bar->setPercent(0.f);
    renderer.quads.clear();
    bar->visit(renderer, eng::AffineTransform::IDENTITY);
    // At 0 percent no quad is submitted at all, not even one without width.
    EXPECT_TRUE(renderer.quads.empty());
}

TEST_F(LoadingBarTest, MissingImageGivesNull) {
    testenv::LogCapture logs;
    EXPECT_EQ(LoadingBar::create("engine/ui/none.png"), nullptr);
    EXPECT_EQ(logs.count("LoadingBar"), 1u);
}

}  // namespace
