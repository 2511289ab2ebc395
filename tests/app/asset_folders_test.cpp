/*
 * Builds a small tree of candidate asset folders on disk and runs findAssetFolders over it. SetUp
 * lays out the folders, everything() turns them into a search over the executable's place and the
 * build tree, and a test then adds an option or an environment folder or removes manifests.
 * Together the tests fix the order (option, environment, executable's folder, installed tree,
 * build tree), what counts as an error and what is only a warning.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AssetFolders.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// A machine with every kind of place: a --assets folder, one without the manifest, an
// installed tree (bin/ beside share/jumpgame) and a build tree of two folders.
class AssetFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // root comes first, since folder() puts every path beneath it.
        root = testenv::freshWritableDir();
        given = folder("given", true);
        empty = folder("empty", false);
        bin = folder("prefix/bin", false);
        installed = folder("prefix/share/jumpgame", true);
        generated = folder("build/assets", true);
        // No manifest here: the build tree is recognised by its generated folder alone, and this
        // one is then searched along with it.
        committed = folder("source/assets", false);
    }
    std::string folder(const std::string& rel, bool manifest) {
        fs::path p = fs::path(root) / rel;
        fs::create_directories(p);
        if (manifest) std::ofstream(p / kAssetManifest) << "# manifest\n";
        return p.string();
    }
    AssetSearch everything() {
        AssetSearch s;
        // The slash at the end is deliberate: the expected results hold bin without it, so the
        // search has to name the folder in its plain form.
        s.executableDir = bin + "/";
        s.buildTree = {generated, committed};
        return s;
    }
    std::string root, given, empty, bin, installed, generated, committed;
};

TEST_F(AssetFoldersTest, TheFirstFolderThatHoldsTheManifestWins) {
    struct Case {
        const char* what;
        std::string option, environment;
        bool executableHoldsManifest;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"--assets first", given, empty, false, {given}},
        {"JUMPGAME_ASSETS next", "", given, false, {given}},
        {"a portable folder: the executable's own", "", "", true, {bin}},
        {"an installed tree", "", "", false, {installed}},
        {"a bad JUMPGAME_ASSETS is passed over", "", empty, false, {installed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.executableHoldsManifest) std::ofstream(fs::path(bin) / kAssetManifest) << "#\n";
        AssetSearch s = everything();
        s.option = c.option;
        s.environment = c.environment;
        AssetFolders found = findAssetFolders(s);
        EXPECT_EQ(found.searchPaths, c.expected);
        EXPECT_TRUE(found.error.empty()) << found.error;
        // The manifest of the portable case has to go again, or the rows after it would stop at
        // bin and not reach the installed tree. Removing a file that is not there is no error.
        fs::remove(fs::path(bin) / kAssetManifest);
    }
}

TEST_F(AssetFoldersTest, TheBuildTreeSearchesBothItsFoldersLast) {
    // With the installed manifest gone the search falls through to the build tree. Both folders
    // become search paths, but tried names only generated, the one looked into for a manifest.
    fs::remove(fs::path(installed) / kAssetManifest);
    AssetFolders found = findAssetFolders(everything());
    EXPECT_EQ(found.searchPaths, (std::vector<std::string>{generated, committed}));
    EXPECT_EQ(found.tried, (std::vector<std::string>{bin, installed, generated}));
}

TEST_F(AssetFoldersTest, AGivenFolderWithoutTheManifestIsAnErrorNamingIt) {
    AssetSearch s = everything();
    // The installed tree still holds its manifest here, so a search that went on past the option
    // would succeed and fail this test.
    s.option = empty;
    AssetFolders found = findAssetFolders(s);
    EXPECT_FALSE(found.found()) << "no falling back to the installed assets";
    EXPECT_NE(found.error.find(empty), std::string::npos) << found.error;
    EXPECT_NE(found.error.find(kAssetManifest), std::string::npos);
}

TEST_F(AssetFoldersTest, NoFolderHoldingTheManifestListsWhatWasTried) {
    AssetSearch s = everything();
    s.environment = empty;
    for (const std::string& d : {installed, generated}) fs::remove(fs::path(d) / kAssetManifest);
    AssetFolders found = findAssetFolders(s);
    EXPECT_FALSE(found.found());
    EXPECT_EQ(found.tried, (std::vector<std::string>{empty, bin, installed, generated}));
    // The position moves forward with each find, so a folder named before its predecessor is not
    // found. Once one is missing, at stays npos and the later ones fail too.
    size_t at = 0;
    for (const std::string& d : found.tried) {
        at = found.error.find(d, at);
        EXPECT_NE(at, std::string::npos) << d << " in order in: " << found.error;
    }
}

TEST_F(AssetFoldersTest, RelativeAndDottedFoldersAreNamedPlainly) {
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked. Relative to root, ./prefix/bin/../share/jumpgame/ comes out as the installed
    // folder, with no dots and no slash at the end.
    const fs::path previous = fs::current_path();
    fs::current_path(root);
    AssetSearch s;
    s.option = "./prefix/bin/../share/jumpgame/";
    AssetFolders found = findAssetFolders(s);
    fs::current_path(previous);
    EXPECT_EQ(found.searchPaths, (std::vector<std::string>{installed}));
}

TEST_F(AssetFoldersTest, APassedOverEnvironmentFolderIsSaid) {
    AssetSearch s = everything();
    s.environment = empty;
    AssetFolders found = findAssetFolders(s);
    EXPECT_NE(found.warning.find("JUMPGAME_ASSETS=" + empty), std::string::npos) << found.warning;
    s.environment = given;
    EXPECT_TRUE(findAssetFolders(s).warning.empty());
}

}  // namespace
