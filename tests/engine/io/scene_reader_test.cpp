// Scene files: the node tree with its attributes, searches by name, and refusal of bad files.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/Ref.h"
#include "engine/io/SceneReader.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "tests/support/TestEnv.h"

namespace {

using eng::Node;
using eng::SceneReader;

// An absolute path to a system font, so the text tests need this file installed on the machine
// that runs them.
constexpr const char* kFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// TearDown runs after the test body's RefPtrs are gone. Draining the pool then releases what it
// still holds, so nodes of one test do not live on into the next.
class SceneReaderTest : public ::testing::Test {
protected:
    void TearDown() override { eng::AutoreleasePool::instance().drain(); }
};

TEST_F(SceneReaderTest, BuildsTheTreeWithEveryAttribute) {
    // The RefPtr keeps the tree alive for the whole test; the node pointers taken from it below
    // own nothing.
    eng::RefPtr<Node> root(SceneReader::createNodeWithFile("engine/scene/nested.csb"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize(), eng::Size(1280, 720));  // from <scene>
    EXPECT_EQ(root->getAnchorPoint(), eng::Vec2(0, 0));
    // Five children in file order: bg, two nodes named chapter, start and loadingBar.
    ASSERT_EQ(root->getChildrenCount(), 5u);

    // The cast doubles as the type check: a node built as another class gives null here and stops
    // the test before it is used.
    auto* bg = dynamic_cast<eng::Sprite*>(root->getChildByName("bg"));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getPosition(), eng::Vec2(640, 360));
    EXPECT_EQ(bg->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
    // Both axes carry the same factor here, while the article below has 0.5 and 1.5, which shows
    // that x and y can be set apart.
    EXPECT_FLOAT_EQ(bg->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(bg->getScaleY(), 2.f);
    EXPECT_EQ(bg->getLocalZOrder(), -1);
    EXPECT_EQ(bg->getContentSize(), eng::Size(200, 20));  // the image's size

    Node* chapter = root->getChildByName("chapter");
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(chapter->getTag(), 7);  // the first of the two
    EXPECT_FLOAT_EQ(chapter->getRotation(), 30.f);
    EXPECT_EQ(chapter->getContentSize(), eng::Size(300, 200));
    EXPECT_EQ(chapter->getChildrenCount(), 2u);

    auto* article = dynamic_cast<eng::Sprite*>(chapter->getChildByName("article"));
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(article->getTag(), 1);
    EXPECT_EQ(article->getAnchorPoint(), eng::Vec2(0, 1));
    EXPECT_FLOAT_EQ(article->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(article->getScaleY(), 1.5f);
    EXPECT_TRUE(article->isFlippedX());
    EXPECT_FALSE(article->isFlippedY());

    // Reached through its group, because a node called article also sits directly under the
    // chapter; tags 1 and 2 tell the two apart.
    Node* hidden = chapter->getChildByName("group")->getChildByName("article");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    // Opacity runs from 0 to 255, so 128 is about half, and it is kept separately from the visible
    // flag checked above.
    EXPECT_EQ(hidden->getOpacity(), 128);
    EXPECT_EQ(hidden->getTag(), 2);

    auto* start = dynamic_cast<eng::ui::Button*>(root->getChildByName("start"));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(start->getContentSize(), eng::Size(100, 40));

    auto* bar = dynamic_cast<eng::ui::LoadingBar*>(root->getChildByName("loadingBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 30.f);
    EXPECT_EQ(bar->getDirection(), eng::ui::LoadingBar::Direction::RIGHT);
    // This node has no tag of its own, so it keeps the invalid marker and not 0, which could be
    // taken for a real tag.
    EXPECT_EQ(bar->getTag(), eng::INVALID_TAG);
}

TEST_F(SceneReaderTest, SearchesByNameDepthFirstInFileOrder) {
    eng::RefPtr<Node> root(SceneReader::createNodeWithFile("engine/scene/nested.csb"));
    ASSERT_TRUE(root);
    // "article" appears three times: under the first chapter, deeper in its group, and under
    // the second chapter. Depth-first order meets tag 1 first.
    Node* article = SceneReader::findNodeByName(root.get(), "article");
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(article->getTag(), 1);
    // The search tests the starting node itself before its children.
    EXPECT_EQ(SceneReader::findNodeByName(root.get(), "root"), root.get());
    EXPECT_EQ(SceneReader::findNodeByName(root.get(), "nothing"), nullptr);
    // A null start is allowed and finds nothing, so the result of a failed load can be passed
    // straight in.
    EXPECT_EQ(SceneReader::findNodeByName(nullptr, "root"), nullptr);

    // Taken by index, since a lookup by name stops at the first chapter. Index 2 follows bg and
    // that first chapter.
    Node* second = root->getChildren()[2];
    EXPECT_EQ(second->getTag(), 8);
    // The search stays below the node it is given: it yields tag 3, not the tag 1 that a search
    // from the root meets first.
    EXPECT_EQ(SceneReader::findNodeByName(second, "article")->getTag(), 3);
}

TEST_F(SceneReaderTest, BuildsTextLabels) {
    // The raw string is split in two so that the font path can be inserted between the quotes of
    // the attribute.
    const std::string xml = std::string(R"(<scene version="1"><node type="Node" name="root">
        <node type="Text" name="tip" text="加载中" font=")") +
                            kFont +
                            R"(" size="28" color="#ff804020" align="center" x="640" y="40"/>
        </node></scene>)";
    eng::RefPtr<Node> root(SceneReader::createNodeWithString(xml, "inline.csb"));
    ASSERT_TRUE(root);
    auto* tip = dynamic_cast<eng::Label*>(root->getChildByName("tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getString(), "加载中");
    EXPECT_FLOAT_EQ(tip->getFontSize(), 28.f);
    // The eight hex digits are read in pairs, in the order of the colour's fields: ff, 80, 40 and
    // 20, the last one being alpha.
    EXPECT_EQ(tip->getTextColor(), (eng::Color4B{0xff, 0x80, 0x40, 0x20}));
    EXPECT_EQ(tip->getHorizontalAlignment(), eng::TextHAlignment::CENTER);
    // The element gives no anchor, so this is the label's default, its centre.
    EXPECT_EQ(tip->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
    // The exact width depends on the font, so the check asks just that the text was measured at
    // all.
    EXPECT_GT(tip->getContentSize().width, 0.f);
}

// Whatever is wrong with a scene, the caller gets null and a single log line that names the file
// and the reason.
TEST_F(SceneReaderTest, BadFilesGiveNullAndOneLogLine) {
    struct FileCase {
        const char* file;
        const char* fragment;
    };
    const FileCase files[] = {
        {"engine/scene/unknown_type.csb", "unknown node type \"ParticleEmitter\""},
        {"engine/scene/none.csb", "cannot find"},
    };
    for (const FileCase& c : files) {
        SCOPED_TRACE(c.file);
        testenv::LogCapture logs;
        EXPECT_EQ(SceneReader::createNodeWithFile(c.file), nullptr);
        EXPECT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.count(c.fragment), 1u);
        // The line must also name the file, or a bad scene could not be traced from the log.
        EXPECT_EQ(logs.count(c.file), 1u);
    }

    // One bad scene given as text: a label for the trace, the document and a piece of the log line
    // it must cause.
    struct TextCase {
        const char* what;
        std::string xml;
        const char* fragment;
    };
    // Puts the fragment under a valid scene and root node, so that the fragment's own mistake is
    // the one reported.
    auto wrap = [](const std::string& inner) {
        return "<scene version=\"1\"><node type=\"Node\" name=\"root\">" + inner + "</node></scene>";
    };
    // An image that is named must exist even when the rest is good: the missing pressed image
    // fails although the normal one is there. The bad colour case uses the real font, so that a
    // missing font cannot be reported in its place.
    const TextCase texts[] = {
        {"broken xml", "<scene version=\"1\"><node type=\"Node\"></scene>", "not well-formed"},
        {"no scene root", "<layout/>", "no <scene> root"},
        {"version 2", "<scene version=\"2\"><node type=\"Node\"/></scene>", "version 2"},
        {"two roots", "<scene><node type=\"Node\"/><node type=\"Node\"/></scene>", "exactly one root"},
        {"no root", "<scene/>", "exactly one root"},
        {"missing image", wrap("<node type=\"Sprite\" name=\"s\" image=\"engine/ui/none.png\"/>"),
         "node \"s\": cannot find \"engine/ui/none.png\""},
        {"no image attribute", wrap("<node type=\"Sprite\" name=\"s\"/>"), "missing the \"image\" attribute"},
        {"button without normal", wrap("<node type=\"Button\" pressed=\"engine/ui/button_pressed.png\"/>"),
         "missing the \"normal\" attribute"},
        {"missing pressed image",
         wrap(
             "<node type=\"Button\" normal=\"engine/ui/button_normal.png\" pressed=\"engine/ui/none.png\"/>"),
         "cannot find \"engine/ui/none.png\""},
        {"bar direction", wrap("<node type=\"LoadingBar\" image=\"engine/ui/bar.png\" direction=\"up\"/>"),
         "unknown direction"},
        {"missing font", wrap("<node type=\"Text\" text=\"x\" font=\"font/none.ttf\"/>"),
         "cannot find the font"},
        {"bad colour",
         wrap(std::string("<node type=\"Text\" text=\"x\" color=\"red\" font=\"") + kFont + "\"/>"),
         "bad color"},
        {"nested unknown type",
         wrap("<node type=\"Node\"><node type=\"Node\"><node type=\"Armature\"/></node></node>"),
         "unknown node type \"Armature\""},
        {"no type", wrap("<node name=\"x\"/>"), "without a type"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.what);
        testenv::LogCapture logs;
        // Null even when the fault lies deep in the tree, as with the unknown type three nodes
        // down: no partly built tree is handed out.
        EXPECT_EQ(SceneReader::createNodeWithString(c.xml, "inline.csb"), nullptr);
        EXPECT_EQ(logs.lines().size(), 1u);
        // The check above does not stop the test when it fails, so the message must not index an
        // empty list of lines.
        EXPECT_EQ(logs.count(c.fragment), 1u) << (logs.lines().empty() ? "" : logs.lines()[0]);
        EXPECT_EQ(logs.count("inline.csb"), 1u);
    }
}

// A deep file is refused with one line, not walked until the stack runs out; a tree within
// the limit is built whole.
TEST_F(SceneReaderTest, NestingIsBoundedAndTheLimitIsExact) {
    // Builds a single chain of nodes named n0, n1 and so on, each inside the one before it. The
    // scene element is not a node, so the depth equals levels.
    auto nested = [](int levels) {
        std::string xml = "<scene version=\"1\">";
        for (int i = 0; i < levels; ++i) xml += "<node type=\"Node\" name=\"n" + std::to_string(i) + "\">";
        for (int i = 0; i < levels; ++i) xml += "</node>";
        return xml + "</scene>";
    };
    // A chain of exactly the limit is accepted; the root node counts as the first level.
    eng::RefPtr<Node> deepest(
        SceneReader::createNodeWithString(nested(SceneReader::kMaxNestingDepth), "ok.csb"));
    ASSERT_NE(deepest.get(), nullptr);
    // Names start at 0, so with the limit of 64 the innermost node is n63. Finding it proves that
    // the chain was not cut short.
    const std::string last = "n" + std::to_string(SceneReader::kMaxNestingDepth - 1);
    EXPECT_NE(SceneReader::findNodeByName(deepest.get(), last), nullptr);

    // One level over the limit pins the boundary, and 100000 checks that the refusal comes before
    // deep recursion can use up the stack.
    for (int levels : {SceneReader::kMaxNestingDepth + 1, 100000}) {
        SCOPED_TRACE(levels);
        testenv::LogCapture logs;
        EXPECT_EQ(SceneReader::createNodeWithString(nested(levels), "deep.csb"), nullptr);
        // Has to stop the test on failure, because the next check reads the first line for its
        // message.
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.count("nest deeper than 64"), 1u) << logs.lines()[0];
    }
}

// A node whose image is a folder used to end the game on an uncaught stream exception.
TEST_F(SceneReaderTest, AnImageThatIsAFolderGivesNoTree) {
    // The folder carries a picture's extension, so its name does not give it away and the file
    // system has to be asked.
    const std::string dir = testenv::freshWritableDir() + "/picture.png";
    std::filesystem::create_directories(dir);
    testenv::LogCapture logs;
    EXPECT_EQ(
        SceneReader::createNodeWithString("<scene version=\"1\"><node type=\"Node\"><node type=\"Sprite\" "
                                          "name=\"s\" image=\"" +
                                              dir + "\"/></node></scene>",
                                          "folder.csb"),
        nullptr);
    // The log must say both why the image was refused and where it was asked for: the reason here,
    // the scene and node name in the next check.
    EXPECT_EQ(logs.count("it is a folder, not a file"), 1u);
    EXPECT_EQ(logs.count("folder.csb: node \"s\""), 1u);
}

}  // namespace
