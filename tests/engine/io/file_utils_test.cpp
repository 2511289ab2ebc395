/*
 * Exercises eng::FileUtils against small file trees made on disk: how a name is resolved over
 * ordered search paths, what is refused when reading, and where the writable and settings folders
 * lie. The fixture lays out two folders, points the shared FileUtils instance at them and puts the
 * former search paths back afterwards. Lookups by name go through that instance, while readFile
 * and writeFileAtomically are static and work on a path. Failures come back as an empty result or
 * false, and testenv::LogCapture counts the log lines they leave.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/FileUtils.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

using eng::FileUtils;
namespace fs = std::filesystem;

namespace {

// Makes the missing parent folders first, since an ofstream cannot create them. Binary mode keeps
// the bytes exactly as given, and an existing file is replaced.
void writeRaw(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The instance outlives a single test, so its search paths are remembered before they are
        // changed.
        fu = FileUtils::getInstance();
        saved = fu->getSearchPaths();
        root = testenv::freshWritableDir();
        first = root + "/first";
        second = root + "/second";
        writeRaw(first + "/map/level1.tmx", "from first");
        writeRaw(second + "/map/level1.tmx", "from second");
        // The explicit length 3 is needed: built from the literal alone, the string would stop at
        // the zero byte and hold just "a".
        writeRaw(second + "/only-second.txt", std::string("a\0b", 3));
        // Setting the paths also drops locations kept from an earlier test, so this test starts
        // with fresh lookups.
        fu->setSearchPaths({first, second});
    }
    // Restores the search paths and nothing else; a test that changes other state of the shared
    // instance has to undo it itself.
    void TearDown() override { fu->setSearchPaths(saved); }
    FileUtils* fu = nullptr;
    std::vector<std::string> saved;
    std::string root, first, second;
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrder) {
    EXPECT_EQ(fu->fullPathForFilename("map/level1.tmx"), first + "/map/level1.tmx");
    EXPECT_EQ(fu->getStringFromFile("map/level1.tmx"), "from first");
    EXPECT_EQ(fu->fullPathForFilename("only-second.txt"), second + "/only-second.txt");
    auto data = fu->getDataFromFile("only-second.txt");
    // The zero byte in the middle must survive, so the length cannot come from a C string.
    EXPECT_EQ(data, (std::vector<uint8_t>{'a', 0, 'b'}));
    fu->addSearchPath(second, true);  // already present: not duplicated
    EXPECT_EQ(fu->getSearchPaths().size(), 2u);
    fu->addSearchPath(root + "/third", true);
    // The true argument puts the new path ahead of the others, and a closing slash is added to it.
    EXPECT_EQ(fu->getSearchPaths().front(), root + "/third/");
    // An absolute path is not joined to a search path; it comes back unchanged.
    std::string absolute = second + "/only-second.txt";
    EXPECT_EQ(fu->fullPathForFilename(absolute), absolute);
}

// The asset folders do not change while the game runs: where a name was found is kept, and
// only a change of the search paths looks again. A name not found is looked for every time.
TEST_F(FileUtilsTest, WhereANameWasFoundIsKeptUntilTheSearchPathsChange) {
    EXPECT_EQ(fu->fullPathForFilename("only-second.txt"), second + "/only-second.txt");
    // The first folder now holds the name too and would win a new search, yet the kept location in
    // the second still answers.
    writeRaw(first + "/only-second.txt", "now in first too");
    EXPECT_EQ(fu->fullPathForFilename("only-second.txt"), second + "/only-second.txt");
    // Setting the very same list is enough to forget the kept locations.
    fu->setSearchPaths({first, second});
    EXPECT_EQ(fu->fullPathForFilename("only-second.txt"), first + "/only-second.txt");

    // This miss must not be remembered, or the file written next would stay invisible.
    EXPECT_FALSE(fu->isFileExist("later.txt"));
    writeRaw(second + "/later.txt", "x");
    EXPECT_TRUE(fu->isFileExist("later.txt")) << "a file that appears is found";
    // later.txt was just found in the second folder. Without a new search that location would be
    // returned instead of the one in third, which now comes first.
    fu->addSearchPath(root + "/third", true);
    writeRaw(root + "/third/later.txt", "y");
    EXPECT_EQ(fu->fullPathForFilename("later.txt"), root + "/third/later.txt")
        << "a new search path looks again";
}

TEST_F(FileUtilsTest, MissingFileGivesEmptyAndOneLogLine) {
    testenv::LogCapture logs;
    EXPECT_EQ(fu->fullPathForFilename("map/level99.tmx"), "");
    EXPECT_EQ(logs.count("level99"), 1u);
    EXPECT_TRUE(fu->getDataFromFile("nothing.png").empty());
    EXPECT_EQ(logs.count("nothing.png"), 1u);
    // An absolute path that does not exist fails in the same way as a relative name.
    EXPECT_EQ(fu->getStringFromFile("/no/such/file"), "");
    EXPECT_EQ(logs.count("/no/such/file"), 1u);
    EXPECT_FALSE(fu->isFileExist("nothing.png"));
    EXPECT_TRUE(fu->isFileExist("map/level1.tmx"));
}

// What is not a readable file of a sane size is refused with one line naming it, never an
// exception, a hang or a read of the whole thing.
TEST_F(FileUtilsTest, FoldersDevicesAndOversizedFilesGiveEmptyAndOneLogLine) {
    // A folder with a file's name: the lookup can meet it, so the read itself has to notice what
    // it is.
    fs::create_directories(first + "/map/level2.tmx");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here,
    // so the kind of file must be checked without a blocking open.
    const std::string fifo = root + "/pipe.tmx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeRaw(second + "/ten.txt", "0123456789");

    // One refused input: the name to read, the size limit in bytes and the text its log line must
    // contain. /dev/zero never ends, so a read up to end of file would not return.
    struct Case {
        std::string name;
        size_t limit;
        const char* says;
    } cases[] = {
        {"map/level2.tmx", FileUtils::kDefaultMaxFileBytes, "folder"},
        {first + "/map", FileUtils::kDefaultMaxFileBytes, "folder"},
        {fifo, FileUtils::kDefaultMaxFileBytes, "not a regular file"},
        {"/dev/zero", FileUtils::kDefaultMaxFileBytes, "not a regular file"},
        {"ten.txt", 9, "10 bytes, more than the 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::LogCapture logs;
        EXPECT_TRUE(fu->getDataFromFile(c.name, c.limit).empty());
        // An ASSERT, because the next line indexes the first log line.
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].find(c.says), std::string::npos) << logs.lines()[0];
        // Filled beforehand to show that a failed read clears the caller's buffer instead of
        // leaving old bytes in it.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_FALSE(FileUtils::readFile(fu->fullPathForFilename(c.name), out, c.limit));
        EXPECT_TRUE(out.empty());
    }
    // The limit is inclusive: 10 bytes pass a limit of 10, while the table above has them refused
    // at 9.
    EXPECT_EQ(fu->getStringFromFile("ten.txt", 10), "0123456789");
}

// A picture's header is read from the file's start only; the file is still checked whole.
TEST_F(FileUtilsTest, TheStartOfAFileIsReadAfterTheChecksOfTheWholeFile) {
    const std::string big = second + "/big.bin";
    std::string text(200000, 'x');  // more than one read's chunk
    // A repeating alphabet makes lost or shifted bytes visible: index 25 is z, index 26 is a
    // again, and the first 33 bytes end in g.
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    writeRaw(big, text);
    writeRaw(second + "/ten.txt", "0123456789");

    // firstBytes caps what is returned and may exceed the file: asking 4096 of a 10-byte file
    // gives all 10. Zero is a success with an empty buffer, not a failure.
    struct Case {
        std::string path;
        size_t firstBytes;
        std::string expected;
    } cases[] = {
        {big, 33, text.substr(0, 33)}, {big, 70000, text.substr(0, 70000)},
        {big, text.size(), text},      {second + "/ten.txt", 4096, "0123456789"},
        {second + "/ten.txt", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.firstBytes));
        std::vector<uint8_t> out{1, 2, 3};
        ASSERT_TRUE(FileUtils::readFile(c.path, out, FileUtils::kDefaultMaxFileBytes, c.firstBytes));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
    }
    testenv::LogCapture logs;
    std::vector<uint8_t> out;
    // The limit is held against the whole size, 200000 over 199999, even though just 33 bytes are
    // wanted.
    EXPECT_FALSE(FileUtils::readFile(big, out, text.size() - 1, 33));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(logs.count("more than the"), 1u);
}

TEST_F(FileUtilsTest, WritablePathEndsWithSlashAndIsCreated) {
    std::string dir = root + "/data/nested";
    fu->setWritablePath(dir);
    EXPECT_EQ(fu->getWritablePath(), dir + "/");
    EXPECT_TRUE(fs::is_directory(dir));
    testenv::freshWritableDir();
}

TEST_F(FileUtilsTest, DefaultWritablePathFollowsXdg) {
    {
        testenv::ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-test");
        EXPECT_EQ(FileUtils::defaultWritablePath(), "/tmp/xdg-test/jumpgame/");
    }
    // Without the variable the path falls back to a folder under HOME; if HOME is unset too, there
    // is nothing to compare with.
    testenv::ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(FileUtils::defaultWritablePath(), std::string(home) + "/.local/share/jumpgame/");
    }
}

TEST_F(FileUtilsTest, SettingsFolderFollowsTheWritableOneUntilSetAndXdgByDefault) {
    EXPECT_EQ(fu->getConfigPath(), fu->getWritablePath());
    EXPECT_TRUE(fu->setConfigPath(root + "/settings"));
    EXPECT_EQ(fu->getConfigPath(), root + "/settings/");
    EXPECT_TRUE(fs::is_directory(root + "/settings"));
    // The temporary stream closes at the end of this statement, leaving a regular file where the
    // next call would need a folder.
    std::ofstream(root + "/file") << "x";
    EXPECT_FALSE(fu->setConfigPath(root + "/file/below")) << "a folder under a file cannot be made";
    // Undoes the setting made above, so the settings folder follows the writable one again and
    // later tests are not affected.
    EXPECT_TRUE(fu->setConfigPath(""));
    EXPECT_EQ(fu->getConfigPath(), fu->getWritablePath());

    {
        testenv::ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg-config-test");
        EXPECT_EQ(FileUtils::defaultConfigPath(), "/tmp/xdg-config-test/jumpgame/");
    }
    // The XDG rules accept absolute paths alone, so this value counts as if it were unset.
    testenv::ScopedEnv relative("XDG_CONFIG_HOME", "relative/is/ignored");
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(FileUtils::defaultConfigPath(), std::string(home) + "/.config/jumpgame/");
    }
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeFileOrNothing) {
    std::string path = root + "/save.txt";
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "old contents"));
    // The second text is shorter on purpose: written over the old bytes without truncation, the
    // file would read "new contents".
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "new"));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // Captures from here on, so the count covers the failed write and not the two good ones. The
    // missing parent folder is not created for the caller.
    testenv::LogCapture logs;
    EXPECT_FALSE(FileUtils::writeFileAtomically(root + "/no-such-dir/x.txt", "x"));
    EXPECT_EQ(logs.lines().size(), 1u);
}

}  // namespace
