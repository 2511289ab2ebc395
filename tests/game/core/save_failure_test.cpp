// When progress cannot be saved: the data folder cannot be made, the save file is a folder or
// read-only, the disk is full. The game says so once (a log line on stderr and a toast),
// plays on, and what the file held is not touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/MyJniClass.h"
#include "host/RecordingHost.h"
#include "tests/game/core/FaultySaveDisk.h"
#include "tests/game/core/HubTestSupport.h"

using hubtest::counterValue;
using hubtest::queryOne;

namespace {

class SaveFailure : public hubtest::HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        MyJniClass::setHostBridge(&host);
        eng::Director::getInstance();  // the toast is handed to the main thread
    }
    void TearDown() override {
        MyJniClass::setHostBridge(nullptr);
        HubFixture::TearDown();
        eng::FileUtils::getInstance()->setWritablePath(dir);
    }
    // Points the game at another data folder, as --data-dir does.
    void useDataDir(const std::string& path) {
        eng::FileUtils::getInstance()->setWritablePath(path);
        eng::SettingsStore::destroyInstance();
    }
    std::vector<std::string> toastsAfterAFrame() {
        eng::Director::getInstance()->stepFrame(1.f / 60.f);
        return host.toasts();
    }
    RecordingHost host;
};

TEST_F(SaveFailure, DataFolderThatCannotBeMadeIsSaidOnceAndTheGamePlaysOn) {
    std::ofstream(dir + "/in-the-way") << "a file where the folder should be";
    const std::string dataDir = dir + "/in-the-way/jumpgame";
    testenv::LogCapture log;
    useDataDir(dataDir);
    Global* hub = Global::getInstance();
    EXPECT_EQ(log.count("cannot create directory"), 1u);
    ASSERT_EQ(log.count("progress cannot be saved: the folder " + dataDir + " cannot be made"), 1u);
    EXPECT_FALSE(hub->getMySqlite()->canSave());
    // First-run values, so that levels can be played.
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(hub->limitRestartCount, 2);
    EXPECT_EQ(hub->passIndex, 1);
    // Brackets work on the copy in memory, silently.
    hub->ShiPinHuiTiao();
    {
        Global::SaveBracket save(*hub);
        EXPECT_EQ(save->searchIntDataFromTable("keyAndValue", "value", "key", "coin"), 1000);
        EXPECT_TRUE(save->setIntDataValue("passData", "status", 1, "passNum", "1"));
    }
    hub->getBodyPowerTime()->useBodyPower(3);
    EXPECT_EQ(log.lines().size(), 2u) << "no line per statement";
    const auto toasts = toastsAfterAFrame();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], "无法保存进度：" + dataDir + "/jump.mqa");
}

TEST_F(SaveFailure, SaveFileThatIsAFolderIsSaidOnce) {
    std::filesystem::create_directory(savePath);
    testenv::LogCapture log;
    Global* hub = Global::getInstance();
    EXPECT_EQ(log.count("progress cannot be saved: " + savePath + " is a folder"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(hub->bodyPowerNum, 30);
    hub->ShiPinHuiTiao();
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(savePath));
    EXPECT_EQ(toastsAfterAFrame().size(), 1u);
}

// The player's progress is read from the file and played on; the file is left as it was.
TEST_F(SaveFailure, ReadOnlySaveFileShowsItsProgressAndIsNotTouched) {
    Global* hub = Global::getInstance();
    {
        Global::SaveBracket save(*hub);
        save->setIntDataValue("keyAndValue", "coin", 777, "", "");
        save->setStringDataValue("passData", "status", "unlock", "passNum", "1");
    }
    Global::destroyInstanceForTests();
    const auto before = std::filesystem::last_write_time(savePath);

    hubtest::FaultySaveDisk disk;
    disk.setReadOnly(true);
    testenv::LogCapture log;
    hub = restartHub();
    EXPECT_EQ(log.count("progress cannot be saved: " + savePath + " is read-only"), 1u);
    EXPECT_EQ(hub->coin, 777);
    EXPECT_EQ(hub->passIndex, 2);
    hub->ShiPinHuiTiao();
    hub->getBodyPowerTime()->useBodyPower(3);
    EXPECT_EQ(hub->coin, 1777) << "stored in the copy in memory";
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(toastsAfterAFrame().size(), 1u);
    Global::destroyInstanceForTests();
    disk.setReadOnly(false);

    EXPECT_EQ(std::filesystem::last_write_time(savePath), before);
    EXPECT_EQ(counterValue(savePath, "coin"), "777");
    EXPECT_EQ(counterValue(savePath, "bodyPowerNum"), "30");
    EXPECT_EQ(queryOne(savePath, "pragma integrity_check"), "ok");
}

// A full disk fails the bracket's write; SQLite rolls the bracket back, the file keeps the
// last good state, the game says so once and saves again when there is room.
TEST_F(SaveFailure, FullDiskKeepsWhatWasSavedAndSavesAgainWhenThereIsRoom) {
    hubtest::FaultySaveDisk disk;  // before the hub opens the file: the connection is kept
    Global* hub = Global::getInstance();
    hub->ShiPinHuiTiao();  // 1000 coins saved
    disk.setFull(true);
    testenv::LogCapture log;
    hub->ShiPinHuiTiao();
    hub->ShiPinHuiTiao();
    hub->getBodyPowerTime()->useBodyPower(3);
    EXPECT_GT(disk.refusedWrites(), 0);
    EXPECT_EQ(log.count("progress cannot be saved: database or disk is full; what was saved before is kept"),
              1u);
    EXPECT_LE(log.count("search update failed"), 1u)
        << "the failed statement's lines once, not for every write";
    EXPECT_FALSE(hub->getMySqlite()->canSave());
    EXPECT_EQ(hub->coin, 1000) << "coins are shown once they are stored";
    EXPECT_EQ(toastsAfterAFrame().size(), 1u);
    disk.setFull(false);
    EXPECT_EQ(counterValue(savePath, "coin"), "1000");
    EXPECT_EQ(counterValue(savePath, "bodyPowerNum"), "30");
    EXPECT_EQ(queryOne(savePath, "pragma integrity_check"), "ok");

    hub->ShiPinHuiTiao();
    EXPECT_TRUE(hub->getMySqlite()->canSave());
    EXPECT_EQ(log.count("progress is saved again"), 1u);
    EXPECT_EQ(counterValue(savePath, "coin"), "2000");
    Global::destroyInstanceForTests();  // its connection goes through the disk, which goes next
}

}  // namespace
