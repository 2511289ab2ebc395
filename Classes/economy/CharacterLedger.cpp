/*
 * Keeps character ownership and the coin balance in step between the save file and the hub. Each
 * public call that takes the hub opens a save bracket, and the purchases, the draw and the equip
 * change then write inside one transaction. The hub's coin count is changed only after the write
 * succeeded, so a failed save leaves it as it was. load first runs repair, which restores missing
 * rows, unknown statuses and the rule that exactly one character is equipped. Reads that go
 * through load can therefore write to the file too.
 */
#include "economy/CharacterLedger.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/Global.h"
#include "core/MySqilteObjec.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"

namespace {

constexpr const char* kTable = "playerVirtue";

std::string idText(int id) {
    // The longest int, -2147483648, needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", id);
    return text;
}

std::string defaultName(int id) {
    return "player" + idText(id);
}

// An empty text, as from a row that is not there, counts as unknown too.
bool isKnownStatus(const std::string& status) {
    return status == CharacterLedger::kLock || status == CharacterLedger::kUnlock ||
           status == CharacterLedger::kEquip;
}

bool isOwned(const std::string& status) {
    return status == CharacterLedger::kUnlock || status == CharacterLedger::kEquip;
}

// The texts of one row as the file has them, not yet checked. repair takes an empty name to mean
// that the row is missing.
struct StoredRow {
    std::string name;
    std::string status;
    std::string price;
};

StoredRow readRow(MySqilteObjec& db, int id) {
    const std::string key = idText(id);
    return {db.searchStringDataFromTable(kTable, "name", "id", key),
            db.searchStringDataFromTable(kTable, "status", "id", key),
            db.searchStringDataFromTable(kTable, "price", "id", key)};
}

std::string storedStatusOf(MySqilteObjec& db, const std::string& name) {
    return db.searchStringDataFromTable(kTable, "status", "name", name);
}

int saturatedAdd(int a, int b) {
    // Added in 64 bits and then limited: 2147483000 + 1000 gives 2147483647 instead of
    // overflowing.
    long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// The coin balance and the statuses, written together; the hub's count follows on success.
bool storeCoins(MySqilteObjec& db, int coins) {
    return db.setIntDataValue("keyAndValue", "coin", coins, "", "");
}

// Sets one character's status and reads it back: an update that matched no row is no success.
bool storeStatus(MySqilteObjec& db, const std::string& name, const char* status) {
    return db.setStringDataValue(kTable, "status", status, "name", name) &&
           storedStatusOf(db, name) == status;
}

}  // namespace

std::vector<CharacterLedger::Character> CharacterLedger::load(Global& hub) {
    Global::SaveBracket save(hub);
    return load(*save);
}

// For callers that already have a bracket open, such as drawPrize. The result has kCharacterCount
// entries in id order, so the index equals the id.
std::vector<CharacterLedger::Character> CharacterLedger::load(MySqilteObjec& db) {
    repair(db);
    std::vector<Character> characters;
    characters.reserve(kCharacterCount);
    for (int id = 0; id < kCharacterCount; ++id) {
        StoredRow row = readRow(db, id);
        Character c;
        c.id = id;
        // These fallbacks matter when repair could not store its changes: the list is still
        // complete, though it may then differ from the file.
        c.name = row.name.empty() ? defaultName(id) : row.name;
        c.status = isKnownStatus(row.status) ? row.status : kLock;
        c.price = row.price;
        characters.push_back(std::move(c));
    }
    return characters;
}

// Returns true only when changes were stored. False covers a closed database, a file that needed
// nothing and a transaction that failed, so it does not by itself tell that the table is in order.
bool CharacterLedger::repair(MySqilteObjec& db) {
    if (!db.isOpen()) return false;
    std::vector<StoredRow> rows;
    for (int id = 0; id < kCharacterCount; ++id) rows.push_back(readRow(db, id));

    std::vector<int> missing, unknown, equippedIds;
    int firstOwned = -1;
    for (int id = 0; id < kCharacterCount; ++id) {
        const StoredRow& row = rows[id];
        if (row.name.empty()) {
            missing.push_back(id);
            // A missing row is dealt with by the insert alone, so it enters neither the unknown
            // nor the equipped list.
            continue;
        }
        if (!isKnownStatus(row.status)) unknown.push_back(id);
        if (row.status == kEquip) equippedIds.push_back(id);
        if (isOwned(row.status) && firstOwned < 0) firstOwned = id;
    }
    if (missing.empty() && unknown.empty() && equippedIds.size() == 1) return false;

    return db.runInTransaction([&] {
        for (int id : missing) {
            eng::log("playerVirtue: character %d has no row; added as not owned", id);
            // For id 3 this reads '3','player3','lock','0', in the column order id, name, status,
            // price.
            const std::string list = "'" + idText(id) + "','" + defaultName(id) + "','lock','0'";
            if (!db.insetDataToTable(kTable, list)) return false;
        }
        for (int id : unknown) {
            eng::log("playerVirtue: character %d has the unknown status \"%s\"; read as not owned", id,
                     rows[id].status.c_str());
            if (!db.setStringDataValue(kTable, "status", kLock, "id", idText(id))) return false;
        }
        if (equippedIds.empty()) {
            // The first owned character is preferred. Failing that, character 0 is equipped, even
            // if it was locked. This has to follow the loops above: they may just have inserted
            // row 0 or set its status to lock, which would undo an earlier equip.
            const int id = firstOwned >= 0 ? firstOwned : 0;
            eng::log("playerVirtue: no character is equipped; equipping character %d", id);
            if (!db.setStringDataValue(kTable, "status", kEquip, "id", idText(id))) return false;
        } else {
            // Starts at 1 because the lowest id keeps its place. With 1 and 3 both equipped, 3
            // goes back to unlock and so stays owned.
            for (size_t i = 1; i < equippedIds.size(); ++i) {
                eng::log("playerVirtue: characters %d and %d are both equipped; %d keeps it", equippedIds[0],
                         equippedIds[i], equippedIds[0]);
                if (!db.setStringDataValue(kTable, "status", kUnlock, "id", idText(equippedIds[i])))
                    return false;
            }
        }
        return true;
    });
}

CharacterLedger::Outcome CharacterLedger::buy(Global& hub, const std::string& name, int price) {
    Global::SaveBracket save(hub);
    MySqilteObjec& db = *save;
    const std::string status = storedStatusOf(db, name);
    if (isOwned(status)) return Outcome::AlreadyOwned;
    // Neither owned nor locked means that no row has this name or that its status is unknown; both
    // are reported as SaveFailed.
    if (status != kLock) {
        eng::log("CharacterLedger: no character \"%s\" to buy", name.c_str());
        return Outcome::SaveFailed;
    }
    // A negative price would add coins, so it is refused here as well. A price equal to the
    // balance passes and leaves 0.
    if (price < 0 || hub.coin < price) return Outcome::TooFewCoins;
    const int balance = hub.coin - price;
    if (!db.runInTransaction([&] { return storeCoins(db, balance) && storeStatus(db, name, kUnlock); }))
        return Outcome::SaveFailed;
    hub.coin = balance;
    return Outcome::Done;
}

CharacterLedger::Outcome CharacterLedger::equip(Global& hub, const std::string& name) {
    Global::SaveBracket save(hub);
    MySqilteObjec& db = *save;
    const std::string status = storedStatusOf(db, name);
    // Already equipped counts as success and writes nothing.
    if (status == kEquip) return Outcome::Done;
    if (!isOwned(status)) return Outcome::NotOwned;
    // Every row that says "equip" gives it up, so a damaged file ends with one as well.
    const bool stored = db.runInTransaction([&] {
        // The order matters: clearing after the new status was set would take it away from the
        // chosen character as well.
        return db.setStringDataValue(kTable, "status", kUnlock, "status", kEquip) &&
               storeStatus(db, name, kEquip);
    });
    return stored ? Outcome::Done : Outcome::SaveFailed;
}

CharacterLedger::Outcome CharacterLedger::drawPrize(Global& hub, int price, std::string& prizeName) {
    Global::SaveBracket save(hub);
    MySqilteObjec& db = *save;
    std::vector<Character> characters = load(db);
    // These point into characters, which must stay unchanged for as long as they are used.
    std::vector<const Character*> locked;
    for (const Character& c : characters)
        if (c.status == kLock) locked.push_back(&c);
    // Checked before the price, so a player who owns everyone gets this answer whatever the
    // balance. It also keeps the remainder below from dividing by zero.
    if (locked.empty()) return Outcome::NothingLocked;
    if (price < 0 || hub.coin < price) return Outcome::TooFewCoins;

    // The cast to an unsigned type keeps the index in range even for a negative random number.
    // With three locked characters, 7 % 3 = 1 picks the second.
    const Character& prize = *locked[static_cast<size_t>(eng::randomInt()) % locked.size()];
    const int balance = hub.coin - price;
    if (!db.runInTransaction([&] { return storeCoins(db, balance) && storeStatus(db, prize.name, kUnlock); }))
        return Outcome::SaveFailed;
    hub.coin = balance;
    // Written only on success; after any other outcome the caller's text is as it was.
    prizeName = prize.name;
    return Outcome::Done;
}

bool CharacterLedger::addCoins(Global& hub, int amount) {
    Global::SaveBracket save(hub);
    const int balance = saturatedAdd(hub.coin, amount);
    if (!storeCoins(*save, balance)) return false;
    hub.coin = balance;
    return true;
}

// Reads the one row without a repair. A name with no row and a status that is unknown both come
// back as lock, although buy refuses them.
std::string CharacterLedger::storedStatus(Global& hub, const std::string& name) {
    Global::SaveBracket save(hub);
    std::string status = storedStatusOf(*save, name);
    return isKnownStatus(status) ? status : kLock;
}

bool CharacterLedger::anyLocked(Global& hub) {
    for (const Character& c : load(hub))
        if (c.status == kLock) return true;
    return false;
}

CharacterLedger::Character CharacterLedger::equipped(Global& hub) {
    for (Character& c : load(hub))
        if (c.status == kEquip) return c;
    // Reached only when the list has no equipped character, which can happen if repair failed to
    // store one. Callers therefore always get a character they can use.
    return Character{0, "player0", kEquip, "0"};
}
