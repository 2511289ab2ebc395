// Character ownership and the coins it costs, kept right in the save database.
//
// Every change that spends coins on a character is one transaction of the save database: the
// coins and the character's status land together or not at all, and the hub's coin count
// changes only after the save file holds the new balance (the top bar shows the hub's count,
// so nothing appears on screen that a crash could take back). Each operation re-reads the
// stored status first instead of trusting what a screen last showed.
//
// Main thread. Every operation takes the hub's dataLock for its bracket; none may be called
// while the caller holds one.
#pragma once

#include <string>
#include <vector>

class Global;
class MySqilteObjec;

class CharacterLedger {
public:
    static constexpr int kCharacterCount = 27;
    static constexpr const char* kLock = "lock";
    static constexpr const char* kUnlock = "unlock";
    static constexpr const char* kEquip = "equip";

    // One playerVirtue row.
    struct Character {
        int id = 0;
        std::string name;    // "player<id>": also the character's image folder
        std::string status;  // kLock, kUnlock or kEquip
        std::string price;   // stored, not used: the shop's page sets the price
    };

    enum class Outcome {
        Done,
        AlreadyOwned,   // a purchase of a character the save file already owns
        NotOwned,       // equipping a character the save file does not own
        TooFewCoins,    // the balance is below the price: nothing changes
        NothingLocked,  // a draw when every character is owned: nothing changes
        SaveFailed,     // the save database refused: nothing changes
    };

    // The 27 rows by id, after repair().
    static std::vector<Character> load(Global& hub);
    static std::vector<Character> load(MySqilteObjec& db);

    // Puts a damaged playerVirtue right, one log line per repair: a missing character row is
    // added as not owned; a status that is none of the three reads as not owned; with no
    // equipped character the first owned one (by id, else character 0) is equipped; with
    // several, the one with the lowest id stays equipped and the others are owned. True when
    // something was changed. The database must be open.
    static bool repair(MySqilteObjec& db);

    // Buys the character for `price` coins: only when the save file has it locked and the hub
    // holds at least the price.
    static Outcome buy(Global& hub, const std::string& name, int price);
    // Makes the character the only equipped one; it must be owned in the save file.
    static Outcome equip(Global& hub, const std::string& name);
    // The lottery: takes `price` coins and gives a locked character chosen at random (every
    // locked one equally likely), both in one transaction. `prizeName` receives its name.
    static Outcome drawPrize(Global& hub, int price, std::string& prizeName);
    // A coin reward. False (and nothing changes) when the save database refuses.
    static bool addCoins(Global& hub, int amount);

    // The stored status of the character of that name (kLock when it has no known one).
    static std::string storedStatus(Global& hub, const std::string& name);
    // True when some character is not owned yet.
    static bool anyLocked(Global& hub);
    // Name and id of the equipped character (repairing first); "player0" and 0 when the table
    // cannot be read.
    static Character equipped(Global& hub);
};
