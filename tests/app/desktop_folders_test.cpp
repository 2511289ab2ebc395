/*
 * Runs the game's folder setup against throwaway folders and checks where the save data, the
 * settings and the log end up. Tests choose the places through the XDG variables or the data
 * folder option, then look at the returned paths and the files on disk. The setup changes state of
 * the whole process (the paths in FileUtils, the settings store, the log file), so the fixture
 * resets the log and the folder after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DesktopFolders.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Reads the bytes as they are. A file that cannot be opened gives an empty string, so a comparison
// of two reads needs a check that the first is not empty.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using testenv::ScopedEnv;

class DesktopFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { root = testenv::freshWritableDir(); }
    void TearDown() override {
        // The log comes before the folder, because the setup keeps jumpgame.log inside it.
        eng::setLogFile("");
        testenv::freshWritableDir();
    }
    std::string root;
};

TEST_F(DesktopFoldersTest, XdgFoldersHoldDataAndSettingsApart) {
    // Two separate bases, so that data written to the settings folder, or the other way round,
    // shows.
    ScopedEnv data("XDG_DATA_HOME", root + "/data");
    ScopedEnv config("XDG_CONFIG_HOME", root + "/config");
    DesktopFolders folders;
    std::string error;
    ASSERT_TRUE(setUpDesktopFolders("", folders, error)) << error;
    // The paths end in a slash, which lets the checks below append file names directly.
    EXPECT_EQ(folders.data, root + "/data/jumpgame/");
    EXPECT_EQ(folders.config, root + "/config/jumpgame/");
    EXPECT_EQ(eng::FileUtils::getInstance()->getWritablePath(), folders.data);
    EXPECT_EQ(eng::FileUtils::getInstance()->getConfigPath(), folders.config);
    eng::SettingsStore::getInstance()->setIntegerForKey("soundVolume", 4);
    // The flush puts the value on disk before the test looks for settings.ini.
    eng::SettingsStore::getInstance()->flush();
    EXPECT_TRUE(fs::exists(folders.config + "settings.ini"));
    EXPECT_FALSE(fs::exists(folders.data + "settings.ini"));
    EXPECT_TRUE(fs::exists(folders.data + "jumpgame.log"));
}

TEST_F(DesktopFoldersTest, DataDirOptionKeepsEverythingInIt) {
    DesktopFolders folders;
    std::string error;
    // The "/./" has to vanish: both folders come out as root/mine/.
    ASSERT_TRUE(setUpDesktopFolders(root + "/mine/./", folders, error)) << error;
    EXPECT_EQ(folders.data, root + "/mine/");
    EXPECT_EQ(folders.config, folders.data);
}

// Settings an older version kept beside the save move to the settings folder once, whole.
TEST_F(DesktopFoldersTest, OldSettingsMoveOnceAndNothingIsLost) {
    ScopedEnv data("XDG_DATA_HOME", root + "/data");
    ScopedEnv config("XDG_CONFIG_HOME", root + "/config");
    const std::string oldDir = root + "/data/jumpgame/";
    fs::create_directories(oldDir);
    // Lays out the old state: a settings file written by the store itself into the data folder.
    // The store is destroyed first so that none of its values come from an earlier test.
    eng::FileUtils::getInstance()->setWritablePath(oldDir);
    eng::SettingsStore::destroyInstance();
    eng::SettingsStore::getInstance()->setIntegerForKey("LingQu_Type", 2);
    eng::SettingsStore::getInstance()->setBoolForKey("initSqlite", true);
    eng::SettingsStore::getInstance()->flush();
    const std::string before = read(oldDir + "settings.ini");
    // Without this, a file that was never written would equal a missing one after the move.
    ASSERT_FALSE(before.empty());
    // The store must let go of the old values, or the reads after the setup could be answered from
    // memory and not from the moved file.
    eng::SettingsStore::destroyInstance();

    DesktopFolders folders;
    std::string error;
    ASSERT_TRUE(setUpDesktopFolders("", folders, error)) << error;
    EXPECT_FALSE(fs::exists(oldDir + "settings.ini"));
    EXPECT_EQ(read(folders.config + "settings.ini"), before);
    EXPECT_EQ(eng::SettingsStore::getInstance()->getIntegerForKey("LingQu_Type"), 2);
    EXPECT_TRUE(eng::SettingsStore::getInstance()->getBoolForKey("initSqlite"));

    // A later start finds them in the new place and does not move anything again.
    eng::SettingsStore::getInstance()->setIntegerForKey("LingQu_Type", 3);
    // The 3 differs from the moved 2, so a return of the old file would show. With no flush here,
    // the value has to reach the file by the time the store is gone.
    eng::SettingsStore::destroyInstance();
    ASSERT_TRUE(setUpDesktopFolders("", folders, error));
    EXPECT_EQ(eng::SettingsStore::getInstance()->getIntegerForKey("LingQu_Type"), 3);
}

TEST_F(DesktopFoldersTest, MoveOldSettingsLeavesBothWhenTheNewPlaceIsTaken) {
    const fs::path from = fs::path(root) / "from", to = fs::path(root) / "to";
    fs::create_directories(from);
    fs::create_directories(to);
    // True means that nothing went wrong, not that a file was moved: here neither folder holds
    // settings yet.
    EXPECT_TRUE(moveOldSettings(from.string(), to.string())) << "nothing to move";
    std::ofstream(from / "settings.ini") << "old";
    std::ofstream(to / "settings.ini") << "new";
    // With a file in both places neither is overwritten or deleted, and that still counts as
    // success.
    EXPECT_TRUE(moveOldSettings(from.string(), to.string()));
    EXPECT_EQ(read(from / "settings.ini"), "old");
    EXPECT_EQ(read(to / "settings.ini"), "new");
    EXPECT_TRUE(moveOldSettings(from.string(), from.string())) << "one folder: nothing to do";
    EXPECT_EQ(read(from / "settings.ini"), "old");
}

TEST_F(DesktopFoldersTest, ADataFolderThatCannotBeMadeStopsTheGameNamingIt) {
    // A plain file stands where a parent folder is needed, so making the folder fails whatever
    // rights the tests run with.
    std::ofstream(root + "/plain-file") << "x";
    DesktopFolders folders;
    std::string error;
    EXPECT_FALSE(setUpDesktopFolders(root + "/plain-file/data", folders, error));
    EXPECT_NE(error.find(root + "/plain-file/data/"), std::string::npos) << error;
}

TEST_F(DesktopFoldersTest, ASettingsFolderThatCannotBeMadeKeepsThemWithTheData) {
    std::ofstream(root + "/plain-file") << "x";
    ScopedEnv data("XDG_DATA_HOME", root + "/data");
    // Only the settings base is blocked. The data folder can be made, so the setup succeeds, uses
    // it for both and logs the refused folder once.
    ScopedEnv config("XDG_CONFIG_HOME", root + "/plain-file");
    testenv::LogCapture logs;
    DesktopFolders folders;
    std::string error;
    ASSERT_TRUE(setUpDesktopFolders("", folders, error)) << error;
    EXPECT_EQ(folders.config, folders.data);
    EXPECT_EQ(logs.count(root + "/plain-file/jumpgame/"), 1u);
}

}  // namespace
