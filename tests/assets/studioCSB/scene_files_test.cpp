// The committed scene files, loaded by the engine's own reader from the asset folders: every
// image and the font they name must load, and the nodes the screens look up must have the kind
// the screens use them as (the wheel's unlock signs are buttons, the loading bar a bar).
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Ref.h"
#include "engine/io/SceneReader.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"

namespace {

using eng::Node;
using eng::SceneReader;

class SceneFilesLoad : public ::testing::Test {
protected:
    void TearDown() override { eng::AutoreleasePool::instance().drain(); }
};

TEST_F(SceneFilesLoad, LoadingScreen) {
    eng::RefPtr<Node> root(SceneReader::createNodeWithFile("studioCSB/Loading.csb"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(dynamic_cast<eng::ui::LoadingBar*>(SceneReader::findNodeByName(root.get(), "loadingBar")));
    Node* runner = SceneReader::findNodeByName(root.get(), "runPlayer");
    ASSERT_TRUE(runner);
    // the runner travels 490 pixels from its start and must stay on the screen
    EXPECT_GE(runner->getPosition().x, 0.f);
    EXPECT_LE(runner->getPosition().x + 490.f, 1280.f);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(
            dynamic_cast<eng::Sprite*>(SceneReader::findNodeByName(root.get(), "player" + std::to_string(i))))
            << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SceneReader::findNodeByName(root.get(), "point" + std::to_string(i))) << i;
}

TEST_F(SceneFilesLoad, ChapterWheel) {
    eng::RefPtr<Node> root(SceneReader::createNodeWithFile("studioCSB/selectPass.csb"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(dynamic_cast<eng::Sprite*>(SceneReader::findNodeByName(root.get(), "gameBg0")));
    EXPECT_TRUE(dynamic_cast<eng::Sprite*>(SceneReader::findNodeByName(root.get(), "gameBg1")));
    EXPECT_TRUE(SceneReader::findNodeByName(root.get(), "cloudNode"));
    Node* wheel = SceneReader::findNodeByName(root.get(), "chapter");
    ASSERT_TRUE(wheel);
    const int articles[4] = {15, 18, 23, 17};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("chapter" + std::to_string(i));
        Node* chapter = SceneReader::findNodeByName(wheel, "chapter" + std::to_string(i));
        ASSERT_TRUE(chapter);
        for (int j = 0; j < articles[i]; ++j) {
            Node* article = SceneReader::findNodeByName(chapter, "article" + std::to_string(j));
            ASSERT_TRUE(article) << j;
            // the pop-up scales the article's height from its anchor: a bottom anchor grows it
            // out of the ground
            EXPECT_FLOAT_EQ(article->getAnchorPoint().y, 0.f) << j;
        }
        EXPECT_TRUE(dynamic_cast<eng::ui::Button*>(SceneReader::findNodeByName(chapter, "woodGas")));
        EXPECT_TRUE(SceneReader::findNodeByName(chapter, "yijiesuo"));
        EXPECT_TRUE(SceneReader::findNodeByName(chapter, "star"));
    }
}

}  // namespace
