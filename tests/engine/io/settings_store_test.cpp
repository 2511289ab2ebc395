/*
 * Exercises a key-value settings store that is reached through a singleton and keeps its values in
 * a text file written on the job queue. Each test starts in a fresh folder, changes values, and
 * then asks either the live store or a new one, whose answers must come from the file. A direct
 * look at the file after a change needs flush() first, since the setters only queue the write.
 * Several tests plant a damaged, oversized or unreadable file for a new store to meet, and two
 * threaded ones hold the workers to see what waits for them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/JobQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "tests/support/TestEnv.h"

using eng::SettingsStore;

namespace {

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the full length of the string, zero bytes included, and closes the file on return so that
// the next reader sees all of it.
void writeRaw(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testenv::freshWritableDir(); }
    // Drops the singleton, so that values held in memory do not reach the next test.
    void TearDown() override { SettingsStore::destroyInstance(); }
    // What a new process would see: the store forgets and reads the file again.
    SettingsStore* restart() {
        // Pointers fetched earlier must not be used after this, which is why callers assign the
        // result back to their own variable.
        SettingsStore::destroyInstance();
        return SettingsStore::getInstance();
    }
    std::string dir;
};

TEST_F(SettingsStoreTest, AbsentKeysReadZeroAndFalse) {
    SettingsStore* s = SettingsStore::getInstance();
    EXPECT_EQ(s->getIntegerForKey("neverSet"), 0);
    EXPECT_FALSE(s->getBoolForKey("neverSet"));
    EXPECT_EQ(s->getIntegerForKey("neverSet", 7), 7);
    // Reading with a default must not store it: the key is still absent after the 7 above.
    EXPECT_FALSE(s->hasKey("neverSet"));
    EXPECT_FALSE(std::filesystem::exists(s->filePath())) << "reading must not create the file";
}

TEST_F(SettingsStoreTest, ValuesSurviveARestart) {
    SettingsStore* s = SettingsStore::getInstance();
    s->setIntegerForKey("isFirstIn", 1);
    s->setIntegerForKey("negative", -42);
    s->setIntegerForKey("big", 2147483647);
    s->setBoolForKey("musicOn", true);
    s->setBoolForKey("soundOn", false);
    EXPECT_EQ(s->filePath(), dir + "/settings.ini");

    // There is no flush() before this on purpose: destroying the store has to land the queued
    // changes by itself.
    s = restart();
    EXPECT_EQ(s->getIntegerForKey("isFirstIn"), 1);
    EXPECT_EQ(s->getIntegerForKey("negative"), -42);
    EXPECT_EQ(s->getIntegerForKey("big"), 2147483647);
    EXPECT_TRUE(s->getBoolForKey("musicOn"));
    EXPECT_FALSE(s->getBoolForKey("soundOn"));
    // A stored false and an absent key both read as false, so only hasKey() shows that the value
    // was saved.
    EXPECT_TRUE(s->hasKey("soundOn"));
    s->setIntegerForKey("isFirstIn", 2);
    EXPECT_EQ(restart()->getIntegerForKey("isFirstIn"), 2);
}

TEST_F(SettingsStoreTest, LeftoverTemporaryFileFromACrashIsIgnored) {
    SettingsStore* s = SettingsStore::getInstance();
    s->setIntegerForKey("coins", 10);
    s->flush();
    // A crash between writing the temporary file and renaming it leaves this behind.
    writeRaw(s->filePath() + ".tmp", "# jumpgame settings 1\ncoins=99");
    s = restart();
    EXPECT_EQ(s->getIntegerForKey("coins"), 10);
    // A later write must succeed even though the leftover was there when the store started.
    s->setIntegerForKey("coins", 11);
    EXPECT_EQ(restart()->getIntegerForKey("coins"), 11);
}

// One bad line must not cost every setting: the sound lines are kept, the damage is logged
// once, and the next change writes a sound file.
TEST_F(SettingsStoreTest, DamagedFileKeepsItsSoundLinesAndIsLoggedOnce) {
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, int> kept;
    };
    // The explicit length 18 keeps the zero bytes of the garbage text, where a plain literal would
    // end at the first one. In the "cut short" case, lives=3 has no line end and might be the
    // start of 35, so it is dropped, while the finished line coins=10 stays.
    const Case cases[] = {
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0garbage", 18), {}},
        {"cut short", "# jumpgame settings 1\ncoins=10\nlives=3", {{"coins", 10}}},
        {"cut inside a value", "# jumpgame settings 1\ncoins=", {}},
        {"one value not a number", "# jumpgame settings 1\ncoins=ten\nlives=3\n# end\n", {{"lives", 3}}},
        {"a line without =",
         "# jumpgame settings 1\ncoins=7\nnonsense\nlives=3\n# end\n",
         {{"coins", 7}, {"lives", 3}}},
        {"a value out of range",
         "# jumpgame settings 1\ncoins=99999999999\nlives=3\n# end\n",
         {{"lives", 3}}},
        {"no header", "coins=10\n# end\n", {{"coins", 10}}},
        {"line ends of another system", "# jumpgame settings 1\r\ncoins=4\r\n# end\r\n", {{"coins", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the new store has not read anything yet, so the file planted next is
        // what the first hasKey() loads, and the log capture is already in place when the damage
        // is reported.
        SettingsStore* s = restart();
        writeRaw(s->filePath(), c.text);
        testenv::LogCapture logs;
        for (const char* key : {"coins", "lives"}) {
            auto it = c.kept.find(key);
            EXPECT_EQ(s->hasKey(key), it != c.kept.end()) << key;
            EXPECT_EQ(s->getIntegerForKey(key), it != c.kept.end() ? it->second : 0) << key;
        }
        // Carriage returns before the line ends are no damage, so that case expects silence. It is
        // picked out by its name, so renaming the case changes the expected count.
        const size_t expectedLogs = std::string(c.name) == "line ends of another system" ? 0u : 1u;
        EXPECT_EQ(logs.count("damaged"), expectedLogs);
        // This change makes the store rewrite the file, with the kept lines carried along. Had the
        // new file been damaged too, the restart would raise the count from 1 to 2.
        s->setIntegerForKey("music", 5);
        s = restart();
        EXPECT_EQ(s->getIntegerForKey("music"), 5);
        for (const auto& [key, value] : c.kept) EXPECT_EQ(s->getIntegerForKey(key), value) << key;
        EXPECT_EQ(logs.count("damaged"), expectedLogs) << "the rewritten file is sound";
    }
}

// An empty file holds nothing to keep and is replaced by the next change; a file larger than
// any settings file is not read at all (one line), and, as an unreadable one, left as it is.
TEST_F(SettingsStoreTest, EmptyOrHugeFileReadsEmpty) {
    SettingsStore* s = restart();
    const std::string path = s->filePath();
    struct Case {
        const char* name;
        size_t size;  // 0: left empty
        bool replaced;
    } cases[] = {{"empty", 0, true}, {"larger than any settings file", size_t(2) << 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(path, c.size ? "# jumpgame settings 1\ncoins=3\n# end\n" : "");
        // Growing the file to 2097152 bytes pads it with zeros but leaves the valid coins=3 at its
        // start. Reading 0 below therefore shows that the file was not loaded.
        if (c.size) std::filesystem::resize_file(path, c.size);
        s = restart();
        testenv::LogCapture logs;
        EXPECT_EQ(s->getIntegerForKey("coins"), 0);
        EXPECT_EQ(logs.lines().size(), 1u);
        s->setIntegerForKey("coins", 8);
        EXPECT_EQ(s->getIntegerForKey("coins"), 8);
        s->flush();
        // Size tells whether the file was replaced: the empty one grows from 0, the huge one must
        // keep its exact size. Its new value 8 lives in memory only, so the next restart reads 0.
        EXPECT_EQ(std::filesystem::file_size(path) != c.size, c.replaced);
        EXPECT_EQ(restart()->getIntegerForKey("coins"), c.replaced ? 8 : 0);
    }
}

// A settings file that is there but cannot be read still holds the player's settings: the
// game plays on the defaults and never writes over it.
TEST_F(SettingsStoreTest, UnreadableFileGivesDefaultsAndIsLeftAlone) {
    std::string path = SettingsStore::getInstance()->filePath();
    SettingsStore::getInstance()->setIntegerForKey("volume", 3);
    SettingsStore::getInstance()->flush();
    const std::string kept = readAll(path);
    struct Case {
        const char* what;
        // Permission bits do not stop root, so a case relying on them is skipped there; a folder
        // in the file's place cannot be read by root either.
        bool asRootToo;
        void (*make)(const std::string& path);
        void (*undo)(const std::string& path);
    };
    const Case cases[] = {
        {"no read permission", false,
         [](const std::string& p) { std::filesystem::permissions(p, std::filesystem::perms::none); },
         [](const std::string& p) { std::filesystem::permissions(p, std::filesystem::perms::owner_all); }},
        {"a folder in its place", true,
         [](const std::string& p) {
             std::filesystem::rename(p, p + ".aside");
             std::filesystem::create_directory(p);
         },
         [](const std::string& p) {
             // remove() throws on a folder that is not empty, so this also fails if the store put
             // something inside it.
             std::filesystem::remove(p);
             std::filesystem::rename(p + ".aside", p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.asRootToo && geteuid() == 0) continue;  // root reads anything
        c.make(path);
        testenv::LogCapture logs;
        SettingsStore* s = restart();
        EXPECT_EQ(s->getIntegerForKey("volume", 7), 7);
        s->setIntegerForKey("volume", 9);
        s->setBoolForKey("other", true);
        EXPECT_EQ(logs.count("cannot read " + path), 1u);
        EXPECT_EQ(s->getIntegerForKey("volume"), 9) << "this run still sees its changes";
        // Gives a wrongly queued write the chance to land before the bytes are compared.
        s->flush();
        c.undo(path);
        EXPECT_EQ(readAll(path), kept);
        EXPECT_EQ(restart()->getIntegerForKey("volume"), 3);
    }
}

TEST_F(SettingsStoreTest, WriteLeavesNoTemporaryFileAndKeysStayOnTheirLines) {
    SettingsStore* s = SettingsStore::getInstance();
    testenv::LogCapture logs;
    // In the file, = parts key from value and a line end closes the entry, so a key holding either
    // could not be read back as itself.
    s->setIntegerForKey("bad=key", 1);
    s->setIntegerForKey("bad\nkey", 1);
    EXPECT_EQ(logs.count("invalid key"), 2u);
    s->setIntegerForKey("good", 1);
    s->flush();
    EXPECT_FALSE(std::filesystem::exists(s->filePath() + ".tmp"));
    EXPECT_EQ(readAll(s->filePath()).find("bad"), std::string::npos);
}

// Gives 0 when the file cannot be examined, so callers check for that before comparing.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(SettingsStoreTest, SeveralKeysLandTogetherAndAnUnchangedBatchLeavesTheFileAlone) {
    SettingsStore* s = SettingsStore::getInstance();
    s->setIntegerForKey("kept", 7);
    testenv::LogCapture logs;
    s->setIntegersForKeys({{"minutes", 2}, {"bad=key", 1}, {"seconds", 59}, {"kept", 7}});
    EXPECT_EQ(logs.count("invalid key \"bad=key\""), 1u);
    s->flush();
    EXPECT_EQ(readAll(s->filePath()).find("bad"), std::string::npos);

    // Every rewrite replaces the file (written aside, then renamed over it): a batch that
    // changes nothing, even with a key that is no key, keeps the file that is there.
    const ino_t written = inodeOf(s->filePath());
    ASSERT_NE(written, 0u);
    s->setIntegersForKeys({{"minutes", 2}, {"seconds", 59}, {"bad\nkey", 3}});
    s->setIntegersForKeys({});
    s->flush();
    EXPECT_EQ(inodeOf(s->filePath()), written);
    s->setIntegersForKeys({{"seconds", 58}});
    s->flush();
    // The new file is created while the old one still exists, so the two cannot share an inode
    // number. Writing in place would have kept it.
    EXPECT_NE(inodeOf(s->filePath()), written);

    SettingsStore* again = restart();
    EXPECT_EQ(again->getIntegerForKey("minutes"), 2);
    EXPECT_EQ(again->getIntegerForKey("seconds"), 58);
    EXPECT_EQ(again->getIntegerForKey("kept"), 7);
    EXPECT_FALSE(again->hasKey("bad\nkey"));
}

// Suite name contains "Thread": CI runs it under ThreadSanitizer.
class SettingsStoreThreadTest : public SettingsStoreTest {};

TEST_F(SettingsStoreThreadTest, WritesFromSeveralThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i <= 20; ++i)
                SettingsStore::getInstance()->setIntegerForKey("k" + std::to_string(t), i);
        });
    }
    // The threads must end before restart() destroys the store they use. Each one owns its key, so
    // the last value is 20 however they interleave.
    for (auto& th : threads) th.join();
    SettingsStore* s = restart();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(s->getIntegerForKey("k" + std::to_string(t)), 20);
}

// The file is written on the job queue: with every worker held, a change returns at once and
// the file is not touched yet; changes made meanwhile are folded into one write, and flush()
// returns once the newest values are in the file.
TEST_F(SettingsStoreThreadTest, ChangesDoNotWaitForTheDiskAndFoldIntoOneWrite) {
    SettingsStore* s = SettingsStore::getInstance();
    s->setIntegerForKey("seconds", 1);
    s->flush();
    const std::string first = readAll(s->filePath());
    ASSERT_NE(first.find("seconds=1\n"), std::string::npos);

    eng::JobQueue* queue = eng::JobQueue::getInstance();
    // Jobs left from earlier would spoil the pending count checked below.
    queue->waitUntilIdle();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const unsigned held = queue->workerCount();
    // One blocker per worker leaves none free for the store's write. Each job holds its own copy
    // of the shared future, and a single set_value() frees them all.
    for (unsigned i = 0; i < held; ++i) queue->post([released] { released.wait(); });

    for (int second = 2; second <= 30; ++second) s->setIntegerForKey("seconds", second);
    s->setIntegersForKeys({{"minutes", 4}, {"seconds", 59}});
    EXPECT_EQ(s->getIntegerForKey("seconds"), 59) << "the store answers from what it holds";
    EXPECT_EQ(readAll(s->filePath()), first) << "nothing written while the workers are held";
    // Blockers already running count as pending too: with 4 workers, 4 blockers and 1 write make
    // 5, though 29 single changes and one batch were made.
    EXPECT_EQ(queue->pendingCount(), size_t(held) + 1) << "one write queued for all the changes";

    // Must come before flush(), which would otherwise wait for a write that no worker can start.
    release.set_value();
    s->flush();
    const std::string last = readAll(s->filePath());
    EXPECT_NE(last.find("seconds=59\n"), std::string::npos);
    EXPECT_NE(last.find("minutes=4\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(s->filePath() + ".tmp"));
    queue->waitUntilIdle();
}

// What a change asks for lands before the store goes, whether the queue still runs or not.
TEST_F(SettingsStoreThreadTest, DestroyingTheStoreWaitsForItsWrite) {
    eng::JobQueue* queue = eng::JobQueue::getInstance();
    queue->waitUntilIdle();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (unsigned i = 0; i < queue->workerCount(); ++i) queue->post([released] { released.wait(); });
    SettingsStore::getInstance()->setIntegerForKey("volume", 6);
    // The release comes from another thread because destroyInstance() may block this one until the
    // write is done. It may happen before or during that call, and both must work.
    std::thread releaser([&release] { release.set_value(); });
    SettingsStore::destroyInstance();
    // The thread refers to the local promise, so it has to finish before the test returns.
    releaser.join();
    EXPECT_EQ(SettingsStore::getInstance()->getIntegerForKey("volume"), 6);
    queue->waitUntilIdle();
}

}  // namespace
