/*
 * Exercises buying, equipping, prize draws and coin rewards against a real save file, and then the
 * repair of a damaged playerVirtue table when the hub starts. The ledger tests put coins in the
 * hub and the save, make a call, and compare hub->coin with what SQL reads back, so a change that
 * reaches one side alone is caught. The repair tests shut the hub down, edit the table with SQL,
 * and start a new hub while the log is captured.
 */
#include <gtest/gtest.h>

#include <map>

#include "economy/CharacterLedger.h"
#include "engine/base/Random.h"
#include "tests/game/core/HubTestSupport.h"

namespace {

class CharacterLedgerTest : public hubtest::HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        hub = Global::getInstance();
    }
    // Sets memory and file alike, because the tests compare both after a call; setting one alone
    // would leave them unequal before the ledger has done anything.
    void setCoins(int coins) {
        hub->coin = coins;
        hubtest::exec(savePath,
                      "update keyAndValue set value = '" + std::to_string(coins) + "' where key = 'coin'");
    }
    // Edits the row through SQL without telling the hub, so a test that uses this relies on the
    // ledger taking the status from the save.
    void setStatus(int id, const std::string& status) {
        hubtest::exec(savePath, "update playerVirtue set status = '" + status + "' where id = '" +
                                    std::to_string(id) + "'");
    }
    std::string status(int id) {
        return hubtest::queryOne(savePath,
                                 "select status from playerVirtue where id = '" + std::to_string(id) + "'");
    }
    int count(const std::string& statusText) {
        return std::stoi(hubtest::queryOne(
            savePath, "select count(*) from playerVirtue where status = '" + statusText + "'"));
    }
    std::string coins() { return hubtest::counterValue(savePath, "coin"); }

    // Points at the shared hub. A test that destroys the hub must assign the result of
    // restartHub() here before it calls setCoins() or the ledger again.
    Global* hub = nullptr;
};

using Outcome = CharacterLedger::Outcome;

TEST_F(CharacterLedgerTest, BuyingSpendsTheCoinsAndOwnsTheCharacterTogether) {
    setCoins(2099);
    EXPECT_EQ(CharacterLedger::buy(*hub, "player18", 1600), Outcome::Done);
    EXPECT_EQ(hub->coin, 499);
    EXPECT_EQ(coins(), "499");
    EXPECT_EQ(status(18), "unlock");
    // A second purchase of the same character charges nothing.
    EXPECT_EQ(CharacterLedger::buy(*hub, "player18", 1600), Outcome::AlreadyOwned);
    // player0 is owned from the start. The 499 coins left would not cover 1600, so getting
    // AlreadyOwned instead of TooFewCoins shows that ownership is checked before the price.
    EXPECT_EQ(CharacterLedger::buy(*hub, "player0", 1600), Outcome::AlreadyOwned);
    EXPECT_EQ(hub->coin, 499);
    EXPECT_EQ(coins(), "499");
}

TEST_F(CharacterLedgerTest, TooFewCoinsChangeNothing) {
    // One coin short of the price of 2100, the closest amount that must still be refused.
    setCoins(2099);
    EXPECT_EQ(CharacterLedger::buy(*hub, "player5", 2100), Outcome::TooFewCoins);
    EXPECT_EQ(hub->coin, 2099);
    EXPECT_EQ(coins(), "2099");
    EXPECT_EQ(status(5), "lock");
}

TEST_F(CharacterLedgerTest, AFailedWriteLeavesCoinsAndOwnershipAsTheyWere) {
    setCoins(5000);
    // The status update fails inside the transaction: the coins spent before it come back.
    hubtest::exec(savePath,
                  "create trigger refuse before update of status on playerVirtue "
                  "begin select raise(abort, 'read-only character'); end");
    // In SQLite, raise(abort) undoes just the failing statement and leaves the transaction open,
    // so the coins return in the file only if the whole transaction is rolled back. The hub's
    // count must not have dropped either.
    EXPECT_EQ(CharacterLedger::buy(*hub, "player3", 1600), Outcome::SaveFailed);
    EXPECT_EQ(hub->coin, 5000);
    EXPECT_EQ(coins(), "5000");
    EXPECT_EQ(status(3), "lock");
    std::string prize;
    // The trigger is still in place, so a draw meets the same refusal when it tries to unlock its
    // prize.
    EXPECT_EQ(CharacterLedger::drawPrize(*hub, 2000, prize), Outcome::SaveFailed);
    EXPECT_EQ(coins(), "5000");
    // Of the 27 characters player0 alone starts out owned, so 26 locked rows mean that neither
    // failed call unlocked one.
    EXPECT_EQ(count("lock"), 26);
}

TEST_F(CharacterLedgerTest, EquippingKeepsExactlyOneEquipped) {
    setStatus(4, "unlock");
    EXPECT_EQ(CharacterLedger::equip(*hub, "player4"), Outcome::Done);
    EXPECT_EQ(status(4), "equip");
    EXPECT_EQ(status(0), "unlock");
    // Equipping the character that is already equipped counts as success and must not leave the
    // table without an equipped row.
    EXPECT_EQ(CharacterLedger::equip(*hub, "player4"), Outcome::Done);
    EXPECT_EQ(CharacterLedger::equip(*hub, "player9"), Outcome::NotOwned);  // still locked
    EXPECT_EQ(status(9), "lock");
    EXPECT_EQ(CharacterLedger::equip(*hub, "player0"), Outcome::Done);
    EXPECT_EQ(count("equip"), 1);
    EXPECT_EQ(status(0), "equip");
    EXPECT_EQ(status(4), "unlock");
}

TEST_F(CharacterLedgerTest, ThePrizeIsAlwaysALockedCharacterAndIsOwnedAtOnce) {
    eng::seedRandom(7);
    // Pays for exactly 26 draws, one for each locked character: 52500 coins, of which 500 remain.
    setCoins(2000 * 26 + 500);
    std::map<std::string, int> prizes;
    for (int draw = 0; draw < 26; ++draw) {
        std::string prize;
        ASSERT_EQ(CharacterLedger::drawPrize(*hub, 2000, prize), Outcome::Done);
        // The map starts a new name at 0, so the first draw of a character gives 1 and a repeat
        // gives 2 or more.
        EXPECT_TRUE(++prizes[prize] == 1) << prize << " drawn twice";
        EXPECT_NE(prize, "player0");
        EXPECT_EQ(hubtest::queryOne(savePath, "select status from playerVirtue where name = '" + prize + "'"),
                  "unlock");
    }
    EXPECT_EQ(hub->coin, 500);
    EXPECT_EQ(coins(), "500");
    std::string prize;
    // The 500 coins are also too few for a draw at 2000, so NothingLocked shows that the search
    // for a locked character comes before the coin check.
    EXPECT_EQ(CharacterLedger::drawPrize(*hub, 2000, prize), Outcome::NothingLocked);
    EXPECT_EQ(coins(), "500");
    EXPECT_FALSE(CharacterLedger::anyLocked(*hub));
}

TEST_F(CharacterLedgerTest, CoinRewardsAreStoredBeforeTheHubShowsThem) {
    EXPECT_TRUE(CharacterLedger::addCoins(*hub, 1500));
    EXPECT_EQ(coins(), "1500");
    EXPECT_EQ(hub->coin, 1500);
    // Only 647 below the largest 32-bit int, so adding 2500 would overflow without the cap.
    hub->coin = 2147483000;
    EXPECT_TRUE(CharacterLedger::addCoins(*hub, 2500));  // saturates instead of wrapping
    EXPECT_EQ(hub->coin, 2147483647);
}

// One way to damage the table: the SQL that does it, the character that must be equipped after the
// repair, and a piece of text that the repair must log.
struct DamagedTable {
    const char* what;
    const char* sql;
    int expectEquipped;  // id
    const char* logLine;
};

class DamagedCharacterTable : public CharacterLedgerTest,
                              public ::testing::WithParamInterface<DamagedTable> {};

TEST_P(DamagedCharacterTable, IsRepairedToOneEquippedCharacterWithALogLine) {
    const DamagedTable& c = GetParam();
    // The hub goes first, so that the SQL edits a save no running hub is using and the next start
    // has to find the damage. Until restartHub() returns, the hub pointer must not be used.
    Global::destroyInstanceForTests();
    hubtest::exec(savePath, c.sql);
    {
        // The capture has to exist before the restart, since the repair is logged during it. The
        // block ends this capture before the second one begins.
        testenv::LogCapture log;
        hub = restartHub();
        EXPECT_TRUE(log.contains(c.logLine)) << c.what;
    }
    EXPECT_EQ(count("equip"), 1);
    EXPECT_EQ(status(c.expectEquipped), "equip");
    EXPECT_EQ(std::stoi(hubtest::queryOne(savePath, "select count(*) from playerVirtue")), 27);
    EXPECT_EQ(CharacterLedger::equipped(*hub).id, c.expectEquipped);
    // A second start finds nothing to repair.
    testenv::LogCapture log;
    restartHub();
    EXPECT_FALSE(log.contains("playerVirtue:"));
}

// Where several characters could be equipped, the lowest id wins: 0 over 12, and 3 over 20. With
// no equipped row the first owned character is taken, such as 6, and with nothing owned it is 0.
// An existing choice survives the return of a missing row: 5 stays equipped when row 0 is written
// again.
INSTANTIATE_TEST_SUITE_P(
    Saves, DamagedCharacterTable,
    ::testing::Values(
        DamagedTable{"no equip row", "update playerVirtue set status = 'lock' where id = '0'", 0,
                     "no character is equipped"},
        DamagedTable{"no equip row, one owned",
                     "update playerVirtue set status = 'unlock' where id in ('0', '6')", 0,
                     "no character is equipped"},
        DamagedTable{"no equip row, first owned is 6",
                     "update playerVirtue set status = case id when '6' then 'unlock' else 'lock' end", 6,
                     "no character is equipped"},
        DamagedTable{"two equip rows", "update playerVirtue set status = 'equip' where id in ('0', '12')", 0,
                     "are both equipped"},
        DamagedTable{"no lock row and two equip rows",
                     "update playerVirtue set status = case id when '3' then 'equip' when '20' then 'equip' "
                     "else 'unlock' end",
                     3, "are both equipped"},
        // The save database writes first-run rows again when it opens the file.
        DamagedTable{"a character row missing", "delete from playerVirtue where id = '9'", 0,
                     "missing rows of table playerVirtue written again"},
        DamagedTable{"the equipped row missing, another one equipped",
                     "delete from playerVirtue where id = '0'; update playerVirtue set status = 'equip' "
                     "where id = '5'",
                     5, "missing rows of table playerVirtue written again"},
        DamagedTable{"an unknown status", "update playerVirtue set status = 'owned?' where id = '2'", 0,
                     "unknown status"}));

TEST_F(CharacterLedgerTest, NoLockRowIsASoundSaveWhereEverythingIsOwned) {
    Global::destroyInstanceForTests();
    // Leaves player0 equipped and makes the other 26 owned, so no row is locked and nothing needs
    // repair.
    hubtest::exec(savePath, "update playerVirtue set status = 'unlock' where id <> '0'");
    testenv::LogCapture log;
    hub = restartHub();
    EXPECT_FALSE(log.contains("playerVirtue:"));
    EXPECT_FALSE(CharacterLedger::anyLocked(*hub));
    // More than the 2000 a draw costs, so the empty pool is the one reason for refusal, and no
    // coins may be taken for it.
    setCoins(3000);
    std::string prize;
    EXPECT_EQ(CharacterLedger::drawPrize(*hub, 2000, prize), Outcome::NothingLocked);
    EXPECT_EQ(coins(), "3000");
}

}  // namespace
