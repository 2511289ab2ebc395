/*
 * Starts, damages and restarts the game's hub on a save file of its own and checks what the file
 * and the hub's fields then hold. The start-up tests prepare the file and the "initSqlite" flag
 * first, then start the hub and compare the result with the first-run contents. The access tests
 * work inside an open bracket instead, with the hub's data lock held, and must close that bracket
 * before a second connection can see what was written. Log lines are part of the contract: several
 * tests count them to tell a repair from a failure.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>

#include "tests/game/core/HubTestSupport.h"

using hubtest::counterValue;
using hubtest::exec;
using hubtest::query;
using hubtest::queryOne;

namespace {

// The start-up tests share this fixture. The state they vary is in two places, the save file at
// savePath and the "initSqlite" flag in the settings store, and the two can disagree, which is
// what several of the tests are about.
class SaveDatabase : public hubtest::HubFixture {
protected:
    // Files in the data directory whose name starts with the prefix.
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test: "jump.mqa.damaged" accepts "jump.mqa.damaged-20251223-142640" but not
            // the plain "jump.mqa".
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        return names;
    }

    // Compares the three tables row by row in rowid order, so a duplicate, a gap or a changed
    // order fails as well as a wrong value. The size checks use ASSERT because the loops below
    // index into the result; an ASSERT here leaves only this helper, and the calling test goes on.
    void expectFreshContents() const {
        auto players = query(savePath, "select id, name, status, price from playerVirtue order by rowid");
        ASSERT_EQ(players.size(), 27u);
        // Ids run from 0 to 26 and the name repeats the id, so row 7 is "7", "player7". Just
        // player 0 starts equipped; the others are locked.
        for (int k = 0; k < 27; ++k) {
            EXPECT_EQ(players[k][0], std::to_string(k));
            EXPECT_EQ(players[k][1], "player" + std::to_string(k));
            EXPECT_EQ(players[k][2], k == 0 ? "equip" : "lock");
            EXPECT_EQ(players[k][3], "0");
        }
        auto levels = query(savePath, "select passNum, status, starNum from passData order by rowid");
        ASSERT_EQ(levels.size(), 76u);
        for (int i = 0; i < 76; ++i) {
            EXPECT_EQ(levels[i][0], std::to_string(i));
            EXPECT_EQ(levels[i][1], i == 0 ? "unlock" : "lock");
            EXPECT_EQ(levels[i][2], "0");
        }
        auto counters = query(savePath, "select key, value from keyAndValue order by rowid");
        // The order is part of the expectation, since whole lists are compared. The counters that
        // do not start at 0 are bodyPowerNum (30), unlockChapter (1) and limitRestartCount (2), so
        // a start that merely reads zeros cannot pass for a fresh one.
        const std::vector<std::vector<std::string>> expected = {
            {"coin", "0"},          {"LastTimeForBody", "0"},   {"continueLoginDayNum", "0"},
            {"lastLoginDay", "0"},  {"bodyPowerNum", "30"},     {"myStarNum", "0"},
            {"unlockChapter", "1"}, {"unlimitTargetTime", "0"}, {"isUnlimitBodyPower", "0"},
            {"lastLimitTime", "0"}, {"limitRestartCount", "2"},
        };
        EXPECT_EQ(counters, expected);
    }
};

TEST_F(SaveDatabase, FreshInstallCreatesEveryRowAndSetsTheFlag) {
    // Has to be read before the hub exists, because starting the hub is what sets the flag.
    EXPECT_FALSE(eng::SettingsStore::getInstance()->getBoolForKey("initSqlite"));
    Global::getInstance();
    expectFreshContents();
    EXPECT_TRUE(eng::SettingsStore::getInstance()->getBoolForKey("initSqlite"));
    // Every column is text, values included.
    EXPECT_EQ(queryOne(savePath, "select typeof(value) from keyAndValue where key = 'bodyPowerNum'"), "text");
}

TEST_F(SaveDatabase, SecondStartAddsNothing) {
    Global::getInstance();
    // Two restarts, because the first could behave differently from a later one. Rows inserted
    // again would break the exact row counts in expectFreshContents.
    restartHub();
    restartHub();
    expectFreshContents();
}

TEST_F(SaveDatabase, LostFlagOnACompleteFileAddsNoDuplicates) {
    Global::getInstance();
    // Clearing the flag makes the next start look like a first run although the tables are full,
    // so the start has to judge by the rows it finds and not by the flag alone.
    eng::SettingsStore::getInstance()->setBoolForKey("initSqlite", false);
    testenv::LogCapture log;
    restartHub();
    expectFreshContents();
    // The text is spelled as the database class logs it. That line appears when a table that
    // already exists is created again, so its absence shows that the existing tables were noticed
    // first.
    EXPECT_FALSE(log.contains("create tanle failed"));
    EXPECT_TRUE(eng::SettingsStore::getInstance()->getBoolForKey("initSqlite"));
}

// A file left by an interrupted first run of an older build: tables made, rows half written.
TEST_F(SaveDatabase, HalfWrittenFileIsCompletedWithoutDuplicates) {
    // The file is written before the hub starts: 2 of 27 players, 1 of 76 levels and no
    // keyAndValue table at all. The rows present are the first of their tables, so once the
    // missing ones are appended the rowid order equals that of a fresh file.
    exec(savePath,
         "create table playerVirtue(id text , name text , status text ,price text);"
         "insert into playerVirtue values('0','player0','equip','0');"
         "insert into playerVirtue values('1','player1','lock','0');"
         "create table passData(passNum text , status text,starNum text);"
         "insert into passData values('0', 'unlock' ,'0');");
    Global* hub = Global::getInstance();
    expectFreshContents();
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(hub->passIndex, 1);
}

// The flag says the file was made, but what is there holds no table: the game must not run
// on zeros (no stamina, so no level could start) with every write failing.
TEST_F(SaveDatabase, AFileWithoutTablesIsFilledAgainThoughTheFlagIsSet) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> empty;
    };
    // Three kinds of emptiness: no file, a file of 0 bytes (which SQLite accepts as an empty
    // database), and a database with a valid header and no tables. None of them counts as damage,
    // so no copy may be put aside.
    const Case cases[] = {
        {"deleted", [](const std::string& path) { std::filesystem::remove(path); }},
        {"emptied to 0 bytes", [](const std::string& path) { std::ofstream(path, std::ios::trunc).close(); }},
        {"a database with its tables dropped",
         [](const std::string& path) {
             exec(path, "drop table playerVirtue; drop table passData; drop table keyAndValue;");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Global::getInstance();
        // The hub is destroyed before the file is touched, so the change happens between two runs,
        // as it would with the game closed.
        Global::destroyInstanceForTests();
        c.empty(savePath);
        // The case means something only while the flag still claims a finished first run; without
        // this check the test could slip into the plain first-run path.
        ASSERT_TRUE(eng::SettingsStore::getInstance()->getBoolForKey("initSqlite"));
        testenv::LogCapture log;
        Global* hub = restartHub();
        expectFreshContents();
        EXPECT_EQ(hub->bodyPowerNum, 30);
        EXPECT_EQ(hub->limitRestartCount, 2);
        EXPECT_EQ(hub->passIndex, 1);
        EXPECT_FALSE(log.contains("failed"));
        EXPECT_TRUE(filesStartingWith("jump.mqa.damaged").empty());
        // Leaves no hub behind, so the getInstance at the top of the next round is a real start on
        // the file just refilled.
        Global::destroyInstanceForTests();
    }
}

// A table the game cannot use (a column missing) is kept aside under another name and made
// again; the other tables keep the player's progress.
TEST_F(SaveDatabase, TableWithoutItsColumnsIsKeptAsideAndRebuilt) {
    // The name of the table kept aside carries the time of the start, so the clock is fixed to
    // make that name predictable: 1766500000 becomes 20251223_142640.
    useFakeClock(1766500000);
    Global::getInstance();
    Global::destroyInstanceForTests();
    // passData comes back without starNum and with a single row, while coin is set to 55. The 55
    // must survive, which shows that only the unusable table was replaced.
    exec(savePath,
         "drop table passData; create table passData(passNum text, status text);"
         "insert into passData values('0', 'unlock'); update keyAndValue set value = '55' where key = "
         "'coin';");
    testenv::LogCapture log;
    Global* hub = restartHub();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.count("table passData lacks the column starNum; kept as passData_damaged_20251223_142640"),
              1u)
        << log.lines()[0];
    // There are 76 levels and level 0 is unlocked in a fresh table, which leaves 75 locked ones.
    EXPECT_EQ(queryOne(savePath, "select count(*) from passData where status = 'lock' and starNum = '0'"),
              "75");
    EXPECT_EQ(hub->passDataCache[0], (std::vector<std::string>{"unlock", "0"}));
    EXPECT_EQ(hub->coin, 55);
    // The single row put into the narrow table is still there under the new name, so the old
    // contents were moved and not copied into the rebuilt table or dropped.
    EXPECT_EQ(queryOne(savePath, "select count(*) from passData_damaged_20251223_142640"), "1");
}

// Found by fuzzing the save database: edits a player or a tool may make to a sound file.
TEST_F(SaveDatabase, ForeignEditsOfASoundFileAreMendedAtTheNextStart) {
    struct Case {
        const char* what;
        const char* sql;
        const char* logLine;
    };
    const Case cases[] = {
        // The refill named no columns and failed on the fourth one, so the levels stayed gone.
        {"levels emptied, a column added",
         "delete from passData; alter table passData add column extra0 text",
         "missing rows of table passData"},
        {"a trigger that refuses every update",
         "create trigger refuse before update on keyAndValue begin select raise(abort, 'refused'); end",
         "trigger \"refuse\" is not the game's; dropped"},
        {"a trigger that undoes every insert",
         "delete from passData where passNum = '4';"
         "create trigger vanish after insert on passData begin delete from passData where rowid = new.rowid; "
         "end",
         "trigger \"vanish\" is not the game's; dropped"},
        {"a view in a table's place", "drop table passData; create view passData as select 1 as passNum",
         "view \"passData\" is not the game's; dropped"},
        {"an index of its own",
         "delete from keyAndValue where key = 'lastLoginDay'; create index one on keyAndValue(value)",
         "index \"one\" is not the game's; dropped"},
    };
    // Each round ends by removing the file, so the next one edits a new, complete file. The flag
    // stays set from the first round on, so later rounds rely on an absent file being filled again
    // in spite of it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Global::getInstance();
        Global::destroyInstanceForTests();
        exec(savePath, c.sql);
        testenv::LogCapture log;
        Global* hub = restartHub();
        EXPECT_EQ(log.count(c.logLine), 1u);
        EXPECT_FALSE(log.contains("failed"));
        // Counting distinct keys shows that the deleted levels and counters are back: case one
        // empties passData, and others remove a single level or counter.
        EXPECT_EQ(queryOne(savePath, "select count(distinct passNum) from passData"), "76");
        EXPECT_EQ(queryOne(savePath, "select count(distinct key) from keyAndValue"), "11");
        // sqlite_master lists tables, indexes, views and triggers. The game's tables declare no
        // key or unique column, so SQLite adds no index for them, and anything other than a table
        // must be a foreign leftover.
        EXPECT_EQ(queryOne(savePath, "select count(*) from sqlite_master where type <> 'table'"), "0");
        // A write through the hub after the repair. The fresh file holds 0 coins and the file must
        // show 1000 afterwards, which could not happen if the trigger that refuses updates were
        // still in place.
        hub->ShiPinHuiTiao();
        EXPECT_EQ(counterValue(savePath, "coin"), "1000");
        Global::destroyInstanceForTests();
        std::filesystem::remove(savePath);
    }
}

using SaveDatabaseDeathTest = SaveDatabase;

// The first run is cut short (the process ends) between two inserts; the next start finds no
// half-made tables and builds the whole file once.
TEST_F(SaveDatabaseDeathTest, FirstRunKilledBetweenInsertsRecoversWithoutDuplicates) {
    // The fast style forks the running process and executes the statement directly in the child,
    // so the child works on this test's savePath and on the flag cleared below.
    GTEST_FLAG_SET(death_test_style, "fast");
    // A first run inserts 27 + 76 + 11 = 114 rows. The kills therefore cover the very first row,
    // two points in between, and 113, where just one row is still to come.
    for (int killAfter : {1, 27, 60, 113}) {
        SCOPED_TRACE(killAfter);
        // Both the file and the flag go back to the state before a first run; otherwise the second
        // round would start from the file completed by the round before and the hook would have no
        // full first run to interrupt.
        std::filesystem::remove(savePath);
        eng::SettingsStore::getInstance()->setBoolForKey("initSqlite", false);
        EXPECT_EXIT(
            {
                MySqilteObjec::setFirstRunRowHookForTests([killAfter](int rows) {
                    // _exit skips destructors and exit handlers, so the child gets no chance to
                    // roll back or close the database tidily. The code 7 also proves that the hook
                    // fired, since a run that got to its end would exit with 0.
                    if (rows == killAfter) _exit(7);
                });
                MySqilteObjec::create();
                _exit(0);
            },
            ::testing::ExitedWithCode(7), "");
        // Nothing of the cut-short run is left: no table, no row.
        EXPECT_EQ(queryOne(savePath, "select count(*) from sqlite_master"), "0");
        // Dropping the store makes the next read come from what was stored instead of the parent's
        // memory, which shows that the killed run did not leave the flag set.
        eng::SettingsStore::destroyInstance();
        EXPECT_FALSE(eng::SettingsStore::getInstance()->getBoolForKey("initSqlite"));
        testenv::LogCapture log;
        Global* hub = restartHub();
        expectFreshContents();
        EXPECT_EQ(hub->coin, 0);
        EXPECT_EQ(hub->limitRestartCount, 2);
        EXPECT_TRUE(filesStartingWith("jump.mqa.damaged").empty());
        EXPECT_FALSE(log.contains("failed"));
        Global::destroyInstanceForTests();
    }
}

// One way to spoil a complete, closed save file. The name becomes part of the generated test's
// name, so it may hold only letters and digits.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
};

// Combines the start-up fixture with a parameter, so each kind of damage runs as a test with its
// own directory state and its own name in the report.
class DamagedSaveFile : public SaveDatabase, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSaveFile, IsKeptAsideAndReplacedByAFreshOne) {
    useFakeClock(1766500000);  // 2025-12-23 14:26:40 UTC
    Global* hub = Global::getInstance();
    // 4321 coins mark the old file: a fresh one holds 0, so the later check for 0 shows that
    // nothing of the old contents was carried over.
    hub->coin = 4321;
    hub->getMySqlite()->openMySqlite("jump.mqa");
    hub->getMySqlite()->setIntDataValue("keyAndValue", "coin", 4321, "", "");
    // Closing the bracket commits the write; the hub is then destroyed so that the damage is done
    // to a finished file with no game running on it.
    hub->getMySqlite()->closeMySqlite();
    Global::destroyInstanceForTests();

    GetParam().damage(savePath);
    // The bytes are taken after the damage but before the restart, because the restart puts
    // another file at this path.
    std::ifstream in(savePath, std::ios::binary);
    std::string damagedBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    testenv::LogCapture log;
    hub = restartHub();

    auto aside = filesStartingWith("jump.mqa.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    // The suffix is the fake clock's time in UTC, with hyphens here, while a table kept aside
    // inside the database uses underscores.
    EXPECT_EQ(aside[0], "jump.mqa.damaged-20251223-142640");
    std::ifstream kept(dir + "/" + aside[0], std::ios::binary);
    std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    // A byte-for-byte comparison: the file is put aside as it was found, with no attempt at repair
    // that would alter it first.
    EXPECT_EQ(keptBytes, damagedBytes);
    EXPECT_TRUE(log.contains("damaged"));

    expectFreshContents();
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(hub->bodyPowerNum, 30);
    EXPECT_EQ(hub->limitRestartCount, 2);
    EXPECT_EQ(hub->passIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSaveFile,
    ::testing::Values(DamageCase{"NotADatabase",
                                 [](const std::string& path) {
                                     // 3000 bytes of one letter have no SQLite header, so the very
                                     // first read of the file can tell that this is no database.
                                     std::ofstream(path, std::ios::binary | std::ios::trunc)
                                         << std::string(3000, 'x');
                                 }},
                      DamageCase{"TruncatedPages",
                                 [](const std::string& path) {
                                     // The first half keeps its valid header, but pages that the
                                     // header and the tables refer to lie beyond the new end of
                                     // the file.
                                     std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
                                 }},
                      DamageCase{"HeaderOverwritten",
                                 [](const std::string& path) {
                                     // Opening for both input and output keeps the rest of the
                                     // file; an output stream alone would cut it to nothing. Only
                                     // the first 39 bytes change, which covers the 16-byte
                                     // signature SQLite looks for, while the pages behind it stay
                                     // intact.
                                     std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
                                     f.seekp(0);
                                     f << "garbage garbage garbage garbage garbage";
                                 }},
                      DamageCase{"TablePageScrambled",
                                 [](const std::string& path) {
                                     // The second page holds the first table's rows.
                                     std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
                                     // With pages of 4096 bytes the second one starts at offset
                                     // 4096. A leaf page has 8 bytes of header and then an array
                                     // of two-byte row pointers, so the 64 bytes written here turn
                                     // 32 pointers into 65535, far outside the page. The file
                                     // header stays valid, so only a check that looks into the
                                     // pages finds this.
                                     f.seekp(4096 + 8);
                                     f << std::string(64, '\xff');
                                 }}),
    [](const ::testing::TestParamInfo<DamageCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(SaveDatabase, ABusyFileIsNotTakenForADamagedOne) {
    Global::getInstance();
    Global::destroyInstanceForTests();
    sqlite3* other = nullptr;  // another copy of the game holds the file
    ASSERT_EQ(sqlite3_open(savePath.c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from writing and, with SQLite's rollback
    // journal, from reading too. The start can therefore learn nothing about the file, and the
    // pending coin value stays invisible until the commit below.
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive; update keyAndValue set value = '5' where key = 'coin';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    testenv::LogCapture log;
    // The hub starts while the lock is held. Taking the refusal for damage would move a sound file
    // away under the other process, so the start may only log that it could not check.
    restartHub();
    EXPECT_TRUE(log.contains("could not be checked"));
    EXPECT_TRUE(filesStartingWith("jump.mqa.damaged").empty());
    // The commit comes after the restart on purpose: had the file been moved aside, the 5 would
    // have gone into the moved file and the check at savePath would not find it.
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(counterValue(savePath, "coin"), "5");
    EXPECT_EQ(restartHub()->coin, 5);
}

// Each test here runs with the hub's dataLock held and a bracket open on the save file. A test
// that closes the bracket to let another connection write has to open it again before it goes on
// using db.
class SaveDatabaseAccess : public SaveDatabase {
protected:
    void SetUp() override {
        SaveDatabase::SetUp();
        hub = Global::getInstance();
        db = hub->getMySqlite();
        // The lock is taken after the hub has started and before the bracket opens, and is kept
        // for the whole test, so no other thread that respects it can use the same connection in
        // the middle of a test.
        lock = std::unique_lock<std::mutex>(hub->dataLock);
        ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    }
    // Undoes SetUp in reverse. The bracket is closed while the lock is still held, and the lock is
    // released before the base class cleans up, because the mutex belongs to the hub and
    // destroying a locked mutex is undefined behaviour.
    void TearDown() override {
        db->closeMySqlite();
        lock.unlock();
        SaveDatabase::TearDown();
    }
    // What the file holds once the bracket so far is committed (a bracket is one transaction:
    // until it is closed, another connection sees the file as it was).
    std::string savedValue(const std::string& key) {
        // Closing is what commits. As a side effect, writes made before this call can no longer be
        // undone, and the test continues in a new bracket.
        reopen();
        return counterValue(savePath, key);
    }
    std::string savedQuery(const std::string& sql) {
        reopen();
        return queryOne(savePath, sql);
    }
    void reopen() {
        db->closeMySqlite();
        ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    }
    Global* hub = nullptr;
    MySqilteObjec* db = nullptr;
    // Starts out empty and owning nothing; SetUp gives it the hub's mutex. As a member it outlives
    // SetUp, which a local guard could not do.
    std::unique_lock<std::mutex> lock;
};

TEST_F(SaveDatabaseAccess, CounterWriteStoresDecimalText) {
    // With the last two arguments empty, the second argument is the key of the row and its value
    // column is written. With them given, as in the passData calls, the second argument is the
    // column to write and the last two select the row.
    EXPECT_TRUE(db->setIntDataValue("keyAndValue", "coin", 1500, "", ""));
    EXPECT_EQ(savedValue("coin"), "1500");
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "coin"), 1500);
    EXPECT_EQ(savedValue("bodyPowerNum"), "30");  // only that row changed
}

TEST_F(SaveDatabaseAccess, RowWritesAddressOneRow) {
    EXPECT_TRUE(db->setIntDataValue("passData", "starNum", 3, "passNum", "5"));
    EXPECT_TRUE(db->setStringDataValue("playerVirtue", "status", "unlock", "name", "player7"));
    EXPECT_EQ(db->searchIntDataFromTable("passData", "starNum", "passNum", "5"), 3);
    // The neighbouring level still has 0 stars, so the write to level 5 did not spill over to
    // other rows.
    EXPECT_EQ(db->searchIntDataFromTable("passData", "starNum", "passNum", "6"), 0);
    EXPECT_EQ(db->searchStringDataFromTable("playerVirtue", "status", "id", "7"), "unlock");
    EXPECT_EQ(db->searchStringDataFromTable("playerVirtue", "name", "status", "equip"), "player0");
    // Floats are stored as text with six decimals, so 2.5 becomes "2.500000". 2.5 has an exact
    // binary form, so the value read back does not depend on rounding.
    EXPECT_TRUE(db->setFloatDataValue("keyAndValue", "lastLimitTime", 2.5f, "", ""));
    EXPECT_EQ(savedValue("lastLimitTime"), "2.500000");
    EXPECT_FLOAT_EQ(db->searchFloatDataFromTable("keyAndValue", "value", "key", "lastLimitTime"), 2.5f);
}

// An update that changes no row used to pass silently: a deleted "coin" row lost every coin
// earned from then on. A first-run row that is gone is written again, with one line.
TEST_F(SaveDatabaseAccess, UpdatesOfMissingFirstRunRowsWriteThemAgain) {
    // deleteData takes the value as an SQL literal: text comes with its own single quotes, as in
    // "'coin'", while a plain number such as 5 may stand without them and still matches the text
    // column.
    ASSERT_TRUE(db->deleteData("keyAndValue", "key", "'coin'"));
    ASSERT_TRUE(db->deleteData("passData", "passNum", "5"));
    ASSERT_TRUE(db->deleteData("playerVirtue", "name", "'player7'"));
    struct Case {
        const char* what;
        std::function<bool()> write;
        const char* check;
        const char* expected;
    };
    // The checks read the columns that were not written as well. Level 5 returns with its
    // first-run status "lock" next to the new 3 stars, and player7 gets back id 7 and price 0
    // although only its name was given.
    const Case cases[] = {
        {"a counter", [&] { return db->setIntDataValue("keyAndValue", "coin", 120, "", ""); },
         "select value from keyAndValue where key = 'coin'", "120"},
        {"a level by its index",
         [&] { return db->setIntDataValue("passData", "starNum", 3, "passNum", "5"); },
         "select status || ',' || starNum from passData where passNum = '5'", "lock,3"},
        {"a character by its name",
         [&] { return db->setStringDataValue("playerVirtue", "status", "unlock", "name", "player7"); },
         "select id || ',' || status || ',' || price from playerVirtue where name = 'player7'", "7,unlock,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::LogCapture log;
        EXPECT_TRUE(c.write());
        EXPECT_EQ(log.count("was missing; written again"), 1u);
        EXPECT_EQ(savedQuery(c.check), c.expected);
        // The same write again now finds its row, so it must be an ordinary update: the count of
        // log lines stays at 1.
        EXPECT_TRUE(c.write());
        EXPECT_EQ(log.count("was missing"), 1u) << "written once";
    }
    // The totals are back to 11, 76 and 27, so each missing row was added once and none was
    // doubled.
    EXPECT_EQ(savedQuery("select count(*) from keyAndValue"), "11");
    EXPECT_EQ(savedQuery("select count(*) from passData"), "76");
    EXPECT_EQ(savedQuery("select count(*) from playerVirtue"), "27");

    // Where clauses that match nothing for other reasons are not repaired.
    testenv::LogCapture log;
    // A status of "owned" names no particular first-run row, and level 76 lies beyond the last
    // one, 75. Both updates change nothing, yet they return true: matching no row is not a
    // failure.
    EXPECT_TRUE(db->setStringDataValue("playerVirtue", "status", "lock", "status", "owned"));
    EXPECT_TRUE(db->setIntDataValue("passData", "starNum", 1, "passNum", "76"));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(savedQuery("select count(*) from passData"), "76");
}

TEST_F(SaveDatabaseAccess, BracketsAfterTheFileWasRemovedOrReplacedReachTheFileOnDisk) {
    EXPECT_TRUE(db->setIntDataValue("keyAndValue", "coin", 10, "", ""));
    db->closeMySqlite();
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    EXPECT_TRUE(db->setIntDataValue("keyAndValue", "coin", 20, "", ""));
    EXPECT_EQ(savedValue("coin"), "20") << "a kept connection writes the same file";
    db->closeMySqlite();

    // Replaced by a copy (a backup put back, say): a new file behind the same path.
    const std::string copy = savePath + ".copy";
    // The copy is made while no bracket is open, so it holds the committed 20 coins before the
    // edit to 77.
    std::filesystem::copy_file(savePath, copy);
    exec(copy, "update keyAndValue set value = '77' where key = 'coin'");
    // Renaming over the path puts a different file there, while a connection opened earlier would
    // still refer to the replaced one. Reading 77 next shows that opening a bracket notices the
    // exchange, and the write of 30 shows that it lands in the new file.
    std::filesystem::rename(copy, savePath);
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "coin"), 77);
    EXPECT_TRUE(db->setIntDataValue("keyAndValue", "coin", 30, "", ""));
    EXPECT_EQ(savedValue("coin"), "30");
    db->closeMySqlite();

    // Removed: the next bracket makes a new (empty) file instead of writing into the old one.
    std::filesystem::remove(savePath);
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    EXPECT_TRUE(std::filesystem::exists(savePath));
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "coin"), 0);
}

TEST_F(SaveDatabaseAccess, ReadsUnderOneLockLeaveNoTransactionOpen) {
    // -1 is no value the file could give here, so it would reveal a body that did not run.
    int stamina = -1;
    std::string level0;
    db->runReading([&] {
        stamina = db->searchIntDataFromTable("keyAndValue", "value", "key", "bodyPowerNum");
        level0 = db->searchStringDataFromTable("passData", "status", "passNum", "0");
    });
    EXPECT_EQ(stamina, 30);
    EXPECT_EQ(level0, "unlock");
    // A write afterwards lands with the bracket (one transaction): the reading left nothing of
    // its own open.
    EXPECT_TRUE(db->setIntDataValue("keyAndValue", "coin", 7, "", ""));
    EXPECT_EQ(savedValue("coin"), "7");
    // Without a connection the body still runs (its reads fail as they always do).
    db->closeMySqlite();
    bool ran = false;
    // ran becomes true only if the body was executed and its search came back empty, so one flag
    // checks both halves.
    db->runReading(
        [&] { ran = db->searchStringDataFromTable("keyAndValue", "value", "key", "coin").empty(); });
    EXPECT_TRUE(ran);
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
}

TEST_F(SaveDatabaseAccess, LikeMatchIgnoresAsciiLetterCase) {
    // The stored key is "bodyPowerNum". The comparison is SQLite's "like", which folds the 26
    // ASCII letters, so the upper-case spelling finds the same row.
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "BODYPOWERNUM"), 30);
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "limitrestartcount"), 2);
    EXPECT_EQ(db->searchStringDataFromTable("playerVirtue", "status", "name", "PLAYER0"), "equip");
}

TEST_F(SaveDatabaseAccess, SearchReturnsTheLastMatchingRow) {
    // "like" with a wildcard matches every level; the last row in the file wins.
    EXPECT_TRUE(db->setIntDataValue("passData", "starNum", 2, "passNum", "75"));
    // The pattern matches all 76 levels. Only level 75, the last row, was given 2 stars, so the
    // answer "2" can come from no other row.
    EXPECT_EQ(db->searchStringDataFromTable("passData", "starNum", "passNum", "%"), "2");
    EXPECT_EQ(db->searchStringDataFromTable("keyAndValue", "value", "key", "nosuchkey"), "");
}

namespace {

// The value of the last row whose key matches the pattern with SQLite's own "like", read from
// the committed file by a connection of its own.
std::string likeAnswer(const std::string& path, const std::string& table, const std::string& column,
                       const std::string& keyColumn, const std::string& pattern) {
    // Opened read-only, so working out the expected answer can neither change the file nor create
    // one. The caller must have closed its bracket, or this connection would not see the latest
    // writes.
    sqlite3* other = nullptr;
    sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Names cannot be bound as parameters, so they are put into the text, and the quotes keep
    // "key", an SQLite keyword, usable as a column. The pattern is bound, so quotes in it are
    // harmless while % and _ still work as wildcards.
    const std::string sql = "select \"" + column + "\" from " + table + " where \"" + keyColumn + "\" like ?";
    EXPECT_EQ(sqlite3_prepare_v2(other, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    sqlite3_bind_text(stmt, 1, pattern.c_str(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    std::string last;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // A null value turns into an empty text and replaces an earlier match: with '5' stored
        // twice and null in the later row, the answer is "" and not the first row's value.
        last = text ? reinterpret_cast<const char*>(text) : "";
    }
    // The statement has to be finalized before the connection is closed; sqlite3_close refuses to
    // close a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(other);
    return last;
}

}  // namespace

// A bracket answers its searches from one read of the table: the answers must be those of
// SQLite's own "like" over the same rows (last match, letter case, nulls, numbers, non-ASCII
// keys, wildcards), and must follow the bracket's own writes and other connections' writes
// between brackets.
TEST_F(SaveDatabaseAccess, SearchesAnswerAsTheirSelectWould) {
    db->closeMySqlite();
    exec(savePath,
         "insert into keyAndValue(key, value) values ('Coin', 'second coin'), (null, 'no key'), "
         "(7, 'seven'), ('Ärger', 'umlaut'), ('a_b', 'underscore'), ('axb', 'x'), ('', 'empty')");
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    // Some worked answers: "a_b" also matches "axb", since _ stands for any character, and the
    // later row gives "x". "7" finds the key stored from the number 7, as the column is text, but
    // "7.0" does not. "%" skips the null key and ends at the empty one, giving "empty". "ÄRGER"
    // finds "Ärger", because the first letter is the same and the rest is ASCII, while "ärger"
    // finds nothing.
    const std::vector<std::string> patterns = {"coin", "COIN", "7", "7.0",   "ärger",  "Ärger",       "a_b",
                                               "a%",   "%",    "",  "ÄRGER", "nosuch", "bodyPowerNum"};
    std::vector<std::string> expected;
    db->closeMySqlite();  // the other connection reads the committed file
    for (const std::string& p : patterns)
        expected.push_back(likeAnswer(savePath, "keyAndValue", "value", "key", p));
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    for (size_t i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE("pattern \"" + patterns[i] + "\"");
        // Each search is made twice, as the first may read the table and the second may answer
        // from what was kept; both must agree with the separate connection.
        EXPECT_EQ(db->searchStringDataFromTable("keyAndValue", "value", "key", patterns[i]), expected[i]);
        EXPECT_EQ(db->searchStringDataFromTable("keyAndValue", "value", "key", patterns[i]), expected[i])
            << "asked again";
    }
    EXPECT_EQ(expected[0], "second coin");
    EXPECT_EQ(expected[4], "") << "only ASCII letters match in either case";
    EXPECT_EQ(expected[5], "umlaut");

    // The bracket's own writes are seen at once.
    EXPECT_TRUE(db->setIntDataValue("keyAndValue", "bodyPowerNum", 12, "", ""));
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "bodyPowerNum"), 12);
    // The values are given in column order, key then value. The new row comes last in the file, so
    // it wins over "second coin" until it is deleted, and then the older row must win again.
    EXPECT_TRUE(db->insetDataToTable("keyAndValue", "'coin','third coin'"));
    EXPECT_EQ(db->searchStringDataFromTable("keyAndValue", "value", "key", "coin"), "third coin");
    EXPECT_TRUE(db->deleteData("keyAndValue", "value", "'third coin'"));
    EXPECT_EQ(db->searchStringDataFromTable("keyAndValue", "value", "key", "coin"), "second coin");
    // A write that is undone is no longer seen either.
    EXPECT_FALSE(db->runInTransaction([&] {
        // Inside the body the 99 is visible. The body then returns false, which undoes its writes
        // and becomes the result of runInTransaction, so rows remembered from inside the body must
        // be forgotten too.
        db->setIntDataValue("keyAndValue", "myStarNum", 99, "", "");
        EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "myStarNum"), 99);
        return false;
    }));
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "myStarNum"), 0);

    // Another connection's change between brackets is read by the next bracket.
    db->closeMySqlite();
    // The bracket before this left 12 in the file. Reading 21 afterwards shows that rows read in
    // one bracket are not reused in the next when the file has changed.
    exec(savePath, "update keyAndValue set value = '21' where key = 'bodyPowerNum'");
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "bodyPowerNum"), 21);
}

// Every key of every table, by every pair of columns the game reads them by, as stored and in
// other letter cases, with keys that come twice: each search answers as SQLite's "like" does.
TEST_F(SaveDatabaseAccess, EveryKeyOfEveryTableIsFoundAsItsSelectFindsIt) {
    db->closeMySqlite();
    exec(savePath,
         "insert into passData(passNum, status, starNum) values ('5', 'unlock', '2'), ('75', null, 3);"
         "insert into playerVirtue(id, name, status, price) values ('3', 'PLAYER3', 'unlock', '40');"
         "insert into keyAndValue(key, value) values ('COIN', '12'), ('myStarNum', null), ('coin ', 'x')");
    struct Lookup {
        const char* table;
        const char* column;
        const char* keyColumn;
    };
    const Lookup lookups[] = {
        {"keyAndValue", "value", "key"},    {"passData", "status", "passNum"},
        {"passData", "starNum", "passNum"}, {"playerVirtue", "name", "id"},
        {"playerVirtue", "status", "id"},   {"playerVirtue", "price", "id"},
        {"playerVirtue", "status", "name"}, {"playerVirtue", "id", "name"},
    };
    struct Case {
        const Lookup* lookup;
        std::string key;
        std::string expected;
    };
    std::vector<Case> cases;
    // Taken by reference so that the address stored in each case points into the array above,
    // which lives as long as the cases do. A copy made per round would leave them dangling.
    for (const Lookup& lookup : lookups) {
        // Near misses first: keys are compared as text, so " 5", "5 " and "05" are all different
        // from "5", even though they read as the same number.
        std::vector<std::string> keys = {"nosuch", "", " 5", "5 ", "05"};
        for (const auto& row :
             query(savePath, std::string("select \"") + lookup.keyColumn + "\" from " + lookup.table)) {
            std::string upper = row[0], lower = row[0];
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            keys.insert(keys.end(), {row[0], upper, lower});
        }
        for (const std::string& key : keys)
            cases.push_back(
                {&lookup, key, likeAnswer(savePath, lookup.table, lookup.column, lookup.keyColumn, key)});
    }
    // Guards against an empty or short list that would pass without proving much. With 14
    // counters, 78 levels and 28 characters, the lookups give 47 + 2 * 239 + 5 * 89 = 970 cases,
    // against a bound of 351.
    ASSERT_GT(cases.size(), 3u * (11 + 78 + 28));
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    for (int pass = 0; pass < 2; ++pass) {  // the second from what the bracket has read
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.lookup->table) + "." + c.lookup->column + " by " +
                         c.lookup->keyColumn + " \"" + c.key + "\"");
            EXPECT_EQ(
                db->searchStringDataFromTable(c.lookup->table, c.lookup->column, c.lookup->keyColumn, c.key),
                c.expected);
        }
    }
    // Spelled-out answers for the doubled keys, independent of likeAnswer: "COIN", the second "5"
    // and "PLAYER3" were inserted last, so they win over the first-run rows.
    EXPECT_EQ(db->searchStringDataFromTable("keyAndValue", "value", "key", "coin"), "12");
    EXPECT_EQ(db->searchStringDataFromTable("passData", "starNum", "passNum", "5"), "2");
    EXPECT_EQ(db->searchStringDataFromTable("playerVirtue", "status", "name", "player3"), "unlock");
}

// A connection keeps what it learnt of the schema (the names checked, the tables' columns) and
// its prepared statements from one bracket to the next while the schema stays as it was; another
// program may change it in between, and the bracket's own undone changes are gone with them.
TEST_F(SaveDatabaseAccess, SchemaChangesBetweenBracketsAreSeenByTheNextOne) {
    // These reads come first so that the connection has used all three tables before anything
    // changes; otherwise there would be nothing kept that could be out of date.
    EXPECT_EQ(db->searchStringDataFromTable("playerVirtue", "status", "id", "0"), "equip");
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "bodyPowerNum"), 30);
    EXPECT_EQ(db->searchStringDataFromTable("passData", "status", "passNum", "0"), "unlock");
    db->closeMySqlite();

    exec(savePath,
         "alter table playerVirtue add column bonus text; update playerVirtue set bonus = 'b' || id");
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    // The new column was filled with 'b' followed by the id, so id 4 must give "b4".
    EXPECT_EQ(db->searchStringDataFromTable("playerVirtue", "bonus", "id", "4"), "b4") << "a column added";
    db->closeMySqlite();

    exec(savePath, "alter table playerVirtue rename column bonus to extra; drop table passData");
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    {
        testenv::LogCapture log;
        EXPECT_EQ(db->searchStringDataFromTable("playerVirtue", "bonus", "id", "4"), "");
        EXPECT_TRUE(log.contains("no such column: bonus")) << "a column renamed";
        EXPECT_EQ(db->searchStringDataFromTable("passData", "status", "passNum", "0"), "");
        EXPECT_TRUE(log.contains("no such table: passData")) << "a table dropped";
    }
    EXPECT_EQ(db->searchStringDataFromTable("playerVirtue", "extra", "id", "4"), "b4");
    db->closeMySqlite();

    // Made again with its columns the other way round: the statements prepared for the old
    // table read the new one's columns.
    exec(savePath,
         "drop table keyAndValue; create table keyAndValue(value text, key text);"
         "insert into keyAndValue(value, key) values ('17', 'bodyPowerNum')");
    ASSERT_TRUE(db->openMySqlite("jump.mqa"));
    // With the columns swapped, code that remembered them by position would compare the key with
    // the value column and miss the row. Both the read and the write below must go by the current
    // layout.
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "bodyPowerNum"), 17);
    EXPECT_TRUE(db->setIntDataValue("keyAndValue", "bodyPowerNum", 18, "", ""));
    EXPECT_EQ(savedValue("bodyPowerNum"), "18");

    // A table this connection makes and undoes, and one it makes and keeps.
    EXPECT_FALSE(
        db->runInTransaction([&] { return db->createTable("scratch", "a text , b text") && false; }));
    {
        // The transaction above ends its body with "&& false", so it is undone even though the
        // table was made. The insert must then fail for want of the table, which shows that the
        // name is not remembered as known.
        testenv::LogCapture log;
        EXPECT_FALSE(db->insetDataToTable("scratch", "'1','2'"));
        EXPECT_TRUE(log.contains("no such table: scratch"));
    }
    EXPECT_TRUE(db->createTable("kept", "a text , b text"));
    EXPECT_TRUE(db->insetDataToTable("kept", "'1','2'"));
    // Closing and opening again commits the table, so the search runs in a bracket that did not
    // make it.
    reopen();
    EXPECT_EQ(db->searchStringDataFromTable("kept", "b", "a", "1"), "2");
}

// Texts that would have changed the statement are only ever values, or are refused as names.
TEST_F(SaveDatabaseAccess, TextsNeverBecomeSql) {
    testenv::LogCapture log;
    // Pasted between quotes, this text would end the string early and add a condition that is true
    // for each row. Used as a value it is just a pattern that matches no key.
    const std::string hostile = "x' or '1'='1";
    EXPECT_EQ(db->searchStringDataFromTable("keyAndValue", "value", "key", hostile), "");
    EXPECT_TRUE(db->setStringDataValue("keyAndValue", "coin", "7'; drop table passData; --", "", ""));
    EXPECT_EQ(savedValue("coin"), "7'; drop table passData; --");
    EXPECT_EQ(savedQuery("select count(*) from passData"), "76");

    // A table or column name cannot be bound like a value, so it is compared with the names the
    // database really has, and one that does not match exactly is refused before it reaches a
    // statement.
    EXPECT_FALSE(db->setStringDataValue("keyAndValue; drop table passData", "coin", "1", "", ""));
    EXPECT_FALSE(db->setStringDataValue("passData", "status = 'unlock' --", "x", "passNum", "3"));
    EXPECT_EQ(db->searchStringDataFromTable("passData", "status", "passNum", "3"), "lock");
    EXPECT_EQ(log.count("search update failed"), 2u);
    EXPECT_TRUE(log.contains("sqlite exec update error : no such table"));
    EXPECT_TRUE(log.contains("sqlite exec update error : no such column"));

    EXPECT_TRUE(db->deleteData("passData", "passNum", "1 or 1=1"));  // a value: matches no row
    EXPECT_EQ(savedQuery("select count(*) from passData"), "76");
    EXPECT_TRUE(db->deleteData("passData", "passNum", "75"));
    EXPECT_EQ(savedQuery("select count(*) from passData"), "75");
}

TEST_F(SaveDatabaseAccess, FailuresLogTheirTwoLinesAndReturnEmpty) {
    struct Case {
        const char* name;
        std::function<bool()> call;
        const char* first;
        const char* second;
    };
    // The first log line names the kind of operation and the second gives the reason. Dropping a
    // table logs as an update and adding a column logs as a delete, so the expected texts follow
    // the code and not the call's name.
    const Case cases[] = {
        {"create existing", [&] { return db->createTable("passData", "passNum text"); },
         "create tanle failed", "sqlite exec error: table passData already exists"},
        {"insert wrong count", [&] { return db->insetDataToTable("keyAndValue", "'a','b','c'"); },
         "insert into table failed", "sqlite exec into error : "},
        {"insert malformed", [&] { return db->insetDataToTable("keyAndValue", "'a', b"); },
         "insert into table failed", "sqlite exec into error : malformed value list"},
        {"search missing table",
         [&] { return !db->searchStringDataFromTable("nosuch", "value", "key", "coin").empty(); },
         "search table failed", "sqlite exec search error : no such table: nosuch"},
        {"search missing column",
         [&] { return db->searchIntDataFromTable("keyAndValue", "price", "key", "coin") != 0; },
         "search table failed", "sqlite exec search error : no such column: price"},
        {"drop missing", [&] { return db->deleteTable("nosuch"); }, "search update failed",
         "sqlite exec update error : no such table: nosuch"},
        {"delete missing column", [&] { return db->deleteData("passData", "nosuch", "1"); },
         "search delete failed", "sqlite exec delete error : no such column: nosuch"},
        {"add existing column", [&] { return db->addColumn("passData", "status", "text"); },
         "search delete failed", "sqlite exec delete error : duplicate column name: status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::LogCapture log;
        // Each lambda is written so that false means failure: the searches return whether they
        // found anything, which must not be the case for a missing table or column.
        EXPECT_FALSE(c.call());
        EXPECT_NE(db->getLastResult(), 0);
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_NE(log.lines()[0].find(c.first), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[1].find(c.second), std::string::npos) << log.lines()[1];
    }
    // After failures the connection still works.
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "bodyPowerNum"), 30);
    // The result code belongs to the latest call, so one successful search brings it back to 0
    // after the failures above.
    EXPECT_EQ(db->getLastResult(), 0);
}

TEST_F(SaveDatabaseAccess, SchemaChangesGoThroughTheSameChecks) {
    EXPECT_TRUE(db->createTable("dailyLogin", "day text , reward text"));
    EXPECT_TRUE(db->insetDataToTable("dailyLogin", "'1' ,'100'"));
    EXPECT_TRUE(db->addColumn("dailyLogin", "claimed", "text"));
    EXPECT_TRUE(db->setStringDataValue("dailyLogin", "claimed", "yes", "day", "1"));
    EXPECT_EQ(db->searchStringDataFromTable("dailyLogin", "claimed", "day", "1"), "yes");
    testenv::LogCapture log;
    EXPECT_FALSE(db->createTable("bad name", "a text"));
    // As a column name this would close the statement and drop a table if it were pasted in. The
    // count of 76 levels at the end shows that nothing of it was carried out.
    EXPECT_FALSE(db->addColumn("dailyLogin", "x text); drop table passData; --", "text"));
    EXPECT_TRUE(log.contains("create tanle failed"));
    EXPECT_TRUE(log.contains("search delete failed"));
    EXPECT_TRUE(db->deleteTable("dailyLogin"));
    EXPECT_EQ(savedQuery("select count(*) from sqlite_master where name = 'dailyLogin'"), "0");
    EXPECT_EQ(savedQuery("select count(*) from passData"), "76");
}

TEST_F(SaveDatabase, CallsWithoutAnOpenConnectionFailQuietly) {
    Global* hub = Global::getInstance();
    std::lock_guard<std::mutex> lock(hub->dataLock);
    MySqilteObjec* db = hub->getMySqlite();
    testenv::LogCapture log;
    // No bracket is open here, so there is no connection to use. The read gives 0 and the write
    // gives false, and both leave a log line instead of ending the process.
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "coin"), 0);
    EXPECT_FALSE(db->setIntDataValue("keyAndValue", "coin", 5, "", ""));
    EXPECT_TRUE(log.contains("search table failed"));
    EXPECT_TRUE(log.contains("search update failed"));
}

TEST_F(SaveDatabase, OpenFailureLogsAndReadsAsZero) {
    Global* hub = Global::getInstance();
    std::lock_guard<std::mutex> lock(hub->dataLock);
    MySqilteObjec* db = hub->getMySqlite();
    // A directory cannot be opened as a database, which gives a certain failure that does not
    // depend on file permissions or on the user running the tests.
    std::filesystem::create_directories(dir + "/adirectory");
    testenv::LogCapture log;
    EXPECT_FALSE(db->openMySqlite("adirectory"));
    EXPECT_NE(db->getLastResult(), 0);
    EXPECT_TRUE(log.contains("open sql failed"));
    EXPECT_TRUE(log.contains("sqlite open error: "));
    EXPECT_EQ(db->searchIntDataFromTable("keyAndValue", "value", "key", "coin"), 0);
}

// Values a damaged or hand-edited file may hold, read the way every screen expects; rows and
// tables of the first run that have gone are made again with their first-run values.
TEST_F(SaveDatabase, MissingRowsAreWrittenAgainAndNonNumericValuesReadAsZero) {
    // Written before the hub starts. playerVirtue is empty, passData has levels 0, 1 and 3 only,
    // and keyAndValue has 5 of its 11 counters, most with values that are not clean numbers.
    exec(savePath,
         "create table playerVirtue(id text , name text , status text ,price text);"
         "create table passData(passNum text , status text,starNum text);"
         "insert into passData values('0','unlock','2');"
         "insert into passData values('1','unlock',NULL);"
         "insert into passData values('3','lock','x');"
         "create table keyAndValue(key text , value text);"
         "insert into keyAndValue values('coin','abc');"
         "insert into keyAndValue values('bodyPowerNum','12 points');"
         "insert into keyAndValue values('myStarNum','-4');"
         "insert into keyAndValue values('limitRestartCount','99999999999999');"
         "insert into keyAndValue values('unlockChapter','');");
    // The flag claims that the first run was completed, so the missing rows have to be found by
    // looking at the tables.
    eng::SettingsStore::getInstance()->setBoolForKey("initSqlite", true);
    testenv::LogCapture log;
    Global* hub = Global::getInstance();
    // How stored text becomes a number: "abc" and "" give 0, "12 points" gives its leading 12,
    // "-4" keeps its sign, and 99999999999999 is too large for an int and stops at INT_MAX.
    EXPECT_EQ(hub->coin, 0);
    EXPECT_EQ(hub->bodyPowerNum, 12);
    EXPECT_EQ(hub->myStarNum, -4);
    EXPECT_EQ(hub->limitRestartCount, INT_MAX);
    EXPECT_EQ(hub->unlockChapter, 0);
    EXPECT_EQ(hub->isUnlimitBodyPower, 0);  // row written again
    EXPECT_EQ(counterValue(savePath, "isUnlimitBodyPower"), "0");
    EXPECT_EQ(counterValue(savePath, "coin"), "abc") << "rows that are there are left alone";
    EXPECT_EQ(hub->passDataCache[0], (std::vector<std::string>{"unlock", "2"}));
    EXPECT_EQ(hub->passDataCache[1], (std::vector<std::string>{"unlock", ""}));
    // Level 2 had no row between 1 and 3 and now shows first-run values, while level 3 keeps its
    // "x". Entries therefore belong to the level number, not to the position of the row in the
    // file. A null star count reads as "", not "0".
    EXPECT_EQ(hub->passDataCache[2], (std::vector<std::string>{"lock", "0"}));
    EXPECT_EQ(hub->passDataCache[3], (std::vector<std::string>{"lock", "x"}));
    for (const auto& entry : hub->passDataCache) EXPECT_EQ(entry.size(), 2u);
    // Levels 0 and 1 are the unlocked ones, which gives 2 here; a fresh file with only level 0
    // unlocked gives 1.
    EXPECT_EQ(hub->passIndex, 2);
    EXPECT_EQ(hub->maxPassNum, 2);
    EXPECT_EQ(queryOne(savePath, "select count(*) from playerVirtue"), "27");
    EXPECT_EQ(queryOne(savePath, "select count(*) from passData"), "76");
    EXPECT_EQ(queryOne(savePath, "select count(*) from keyAndValue"), "11");
    EXPECT_EQ(log.count("missing rows of table"), 3u);  // one line a table
    EXPECT_FALSE(log.contains("failed"));

    // A file that lost a whole table gets it back, with one line; the others are kept.
    Global::destroyInstanceForTests();
    // The hub is gone at this point, so the table disappears between two runs while the flag and
    // the other two tables stay.
    exec(savePath, "drop table passData;");
    testenv::LogCapture log2;
    hub = restartHub();
    EXPECT_EQ(log2.count("table passData was missing; rebuilt with its first-run rows"), 1u);
    EXPECT_EQ(log2.lines().size(), 1u);
    EXPECT_EQ(hub->passDataCache[0], (std::vector<std::string>{"unlock", "0"}));
    EXPECT_EQ(hub->passDataCache[1], (std::vector<std::string>{"lock", "0"}));
    // The level progress went with the dropped table, so the index falls from 2 back to 1, while
    // the stamina of 12 in the untouched table is kept.
    EXPECT_EQ(hub->passIndex, 1);
    EXPECT_EQ(hub->maxPassNum, 1);
    EXPECT_EQ(hub->bodyPowerNum, 12);
    EXPECT_EQ(queryOne(savePath, "select count(*) from passData"), "76");
}

}  // namespace
