// The headless font backend is made with the first text: not before (a run without text maps
// no font library), once (a backend that cannot be made is tried and logged once, not per
// label), and every call after goes to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeferredFontRasterizer.h"
#include "engine/base/Log.h"

namespace {

// A face whose measures can be worked out by hand: a line is its bytes times the size wide, and
// the line skip is the size plus 2.
class FakeFace final : public eng::FontFace {
public:
    explicit FakeFace(int size) : size_(size) {}
    int lineSkip() const override { return size_ + 2; }
    int textWidth(const std::string& utf8) const override { return int(utf8.size()) * size_; }
    eng::Image renderLine(const std::string&) const override { return eng::Image(); }

private:
    int size_;
};

// Kept by the fixture and not by the fake backend, so that attempts are counted even when no
// backend comes out of them.
struct Calls {
    int made = 0;
    std::vector<std::string> opened;
    int purged = 0;
};

// Notes each call in the fixture's Calls, held by reference, so it must not outlive the test.
class FakeRasterizer final : public eng::FontRasterizer {
public:
    explicit FakeRasterizer(Calls& calls) : calls_(calls) {}
    eng::FontFace* openFace(const std::string& fullPath, int pointSize, int outline) override {
        // One string for each face, path@size/outline, for example /fonts/a.ttf@30/2, so one
        // comparison checks the arguments and the order.
        calls_.opened.push_back(fullPath + "@" + std::to_string(pointSize) + "/" + std::to_string(outline));
        // The faces are held by pointer, so those handed out earlier stay valid when the vector
        // grows. purgeFaces() only counts and frees none of them.
        faces_.push_back(std::make_unique<FakeFace>(pointSize));
        return faces_.back().get();
    }
    void purgeFaces() override { ++calls_.purged; }
    const char* backendName() const override { return "fake"; }

private:
    Calls& calls_;
    std::vector<std::unique_ptr<FakeFace>> faces_;
};

class DeferredFontRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink has no captures; it reaches the list through the user pointer.
        eng::setLogSink(
            [](const std::string& line, void* user) { static_cast<Logged*>(user)->push_back(line); },
            &logged);
    }
    // The sink points into this fixture, so it is taken out before the list goes.
    void TearDown() override { eng::setLogSink(nullptr, nullptr); }

    DeferredFontRasterizer::Factory factory(bool works) {
        // The attempt is counted before its outcome is chosen. A failure is a null pointer with
        // the reason in error. The return type is spelled out because the two returns differ in
        // type.
        return [this, works](std::string& error) -> std::unique_ptr<eng::FontRasterizer> {
            ++calls.made;
            if (works) return std::make_unique<FakeRasterizer>(calls);
            error = "/opt/game/jumpgame-text.so: no such file";
            return nullptr;
        };
    }

    using Logged = std::vector<std::string>;
    Logged logged;
    Calls calls;
};

TEST_F(DeferredFontRasterizerTest, TheBackendIsMadeWithTheFirstFaceAndServesEveryCallAfter) {
    DeferredFontRasterizer text("freetype", factory(true));
    // The name is the one given to the constructor, not the backend's own "fake", so asking for it
    // makes nothing.
    EXPECT_STREQ(text.backendName(), "freetype");
    text.purgeFaces();  // a purge before any text (a level's end) makes nothing
    EXPECT_EQ(calls.made, 0);
    EXPECT_FALSE(text.started());

    eng::FontFace* face = text.openFace("/fonts/a.ttf", 30, 2);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(text.started());
    // Three bytes at size 30 give 90, and 30 + 2 gives 32: the answers come from the fake's face.
    EXPECT_EQ(face->textWidth("abc"), 90);
    EXPECT_EQ(face->lineSkip(), 32);
    ASSERT_NE(text.openFace("/fonts/b.ttf", 18, 0), nullptr);
    text.purgeFaces();
    EXPECT_EQ(calls.made, 1);
    EXPECT_EQ(calls.opened, (std::vector<std::string>{"/fonts/a.ttf@30/2", "/fonts/b.ttf@18/0"}));
    // Only the second purge reaches the backend; the one before the first text is not made up for
    // later.
    EXPECT_EQ(calls.purged, 1);
    EXPECT_TRUE(logged.empty());
}

TEST_F(DeferredFontRasterizerTest, ABackendThatCannotBeMadeIsTriedAndLoggedOnceAndOpensNoFace) {
    DeferredFontRasterizer text("freetype", factory(false));
    for (int label = 0; label < 3; ++label) EXPECT_EQ(text.openFace("/fonts/a.ttf", 30, 0), nullptr);
    text.purgeFaces();
    EXPECT_EQ(calls.made, 1);
    // started() tells that the backend was tried, not that it works.
    EXPECT_TRUE(text.started());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(
        logged[0].find("freetype text backend cannot be made (/opt/game/jumpgame-text.so: no such file)"),
        std::string::npos)
        << logged[0];
}

}  // namespace
