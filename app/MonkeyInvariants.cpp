/*
 * Looks for contradictions between three records of the game: the nodes on screen, the hub's
 * values in memory and the save database. Each check returns the first broken rule as a sentence,
 * or an empty string when its rules hold. check() runs them in order: the view first, then, if
 * there is a hub, the save on its own, the star ledger, and last the hub against the save. Between
 * calls it keeps the database connection, the save as last read, the data version that tells when
 * to read again, and the first ledger value, which later ones must equal.
 */
#include "MonkeyInvariants.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "MonkeyScreen.h"
#include "core/Global.h"
#include "economy/BodyPowerTimeCheck.h"
#include "game/GameLayer.h"
#include "game/GameScene.h"
#include "menu/SelectPass/SelectPass.h"

namespace {

// checkSave's messages spell out 27 and 76, so a change here or to Global::kLevelCount has to
// reach them too.
constexpr int kCharacters = 27;
constexpr int kLevels = Global::kLevelCount;
// The keys that checkSave reads as numbers have to stay in this list: its count of each key is
// what makes the later lookups certain to find something.
constexpr const char* kCounterKeys[] = {"coin",          "LastTimeForBody",   "continueLoginDayNum",
                                        "lastLoginDay",  "bodyPowerNum",      "myStarNum",
                                        "unlockChapter", "unlimitTargetTime", "isUnlimitBodyPower",
                                        "lastLimitTime", "limitRestartCount"};

// A whole decimal number and nothing else ("-3" included).
std::optional<int64_t> wholeNumber(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Each test catches a different input: ec an empty text, a text with no digits in front or a
    // number beyond 64 bits, ptr a tail as in "12a". Leading spaces and a plus sign are refused as
    // well.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

std::string column(sqlite3_stmt* stmt, int i) {
    // SQLite gives a null pointer for a NULL value, from which no std::string may be built. The
    // text is copied because the pointer lasts only until the next step or finalize.
    const unsigned char* text = sqlite3_column_text(stmt, i);
    return text ? reinterpret_cast<const char*>(text) : "<null>";
}

// Every row of a query, each column as text.
bool rows(sqlite3* db, const char* sql, std::vector<std::vector<std::string>>& out, std::string& why) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        why = std::string(sql) + ": " + sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        return false;
    }
    // Rows are added to `out`, which is not emptied first, so a caller that reuses its table
    // clears it between queries. If a step fails midway, `out` keeps the rows read so far and the
    // result is false.
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) row.push_back(column(stmt, i));
        out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) why = std::string(sql) + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// Returns the first match, or null when the key is absent. The pointer leads into `save` and lasts
// only as long as its counters stay unchanged.
const std::string* counter(const MonkeyInvariants::SaveState& save, const char* key) {
    for (const auto& [k, v] : save.counters)
        if (k == key) return &v;
    return nullptr;
}

// An absent counter and one that is not a number both come back empty; a caller that must tell
// them apart uses counter().
std::optional<int64_t> counterValue(const MonkeyInvariants::SaveState& save, const char* key) {
    const std::string* text = counter(save, key);
    return text ? wholeNumber(*text) : std::nullopt;
}

int spentOnChapters(int64_t unlocked) {
    int spent = 0;
    // Chapter 1 costs nothing and chapter 2 is entry 0 of the costs, so 3 unlocked chapters add
    // entries 0 and 1. The second condition keeps the index within three entries however large the
    // saved number is.
    for (int64_t chapter = 2; chapter <= unlocked && chapter - 2 < 3; ++chapter)
        spent += MonkeyInvariants::kChapterCosts[size_t(chapter - 2)];
    return spent;
}

}  // namespace

MonkeyInvariants::MonkeyInvariants(std::string savePath) : savePath_(std::move(savePath)) {}

MonkeyInvariants::~MonkeyInvariants() {
    // Closing a null handle does nothing, so this also holds when open() never ran. rows()
    // finalizes its statements on each path, so none is left to keep the connection open.
    sqlite3_close(db_);
}

bool MonkeyInvariants::open(std::string& why) {
    // The connection is kept for the object's life, because data versions can only be compared on
    // one and the same connection.
    if (db_) return true;
    // Read-only mode also means that a missing file is an error and is not created.
    if (sqlite3_open_v2(savePath_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        why = "the save database " + savePath_ +
              " cannot be opened: " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        // SQLite usually hands out a handle even when opening fails, and it has to be closed. With
        // db_ back at null the next call tries again.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

// SQLite's data_version takes a new value when another connection has committed to the database.
// The first call, a failed query and an unreadable value all count as a change, so doubt leads to
// a fresh read.
bool MonkeyInvariants::changedSinceLastRead() {
    std::vector<std::vector<std::string>> version;
    std::string ignored;
    if (!rows(db_, "pragma data_version", version, ignored) || version.empty()) return true;
    const std::optional<int64_t> now = wholeNumber(version[0][0]);
    const bool changed = !now || !dataVersion_ || *now != *dataVersion_;
    // Noted before the caller reads the tables: a commit that lands in between shows up as a
    // change next time instead of being missed.
    dataVersion_ = now;
    return changed;
}

bool MonkeyInvariants::readSave(SaveState& out, std::string& why) {
    if (!open(why)) return false;
    // Filled apart and moved to `out` only at the end, so a failed query leaves the caller's last
    // save whole.
    SaveState save;
    std::vector<std::vector<std::string>> table;
    // The cast sorts by number, since as text "10" would come before "2". The checks rely on this
    // order, because they take a row's position as its index.
    if (!rows(db_, "select id, status from playerVirtue order by cast(id as integer)", table, why))
        return false;
    for (const auto& row : table) save.characterStatus.push_back(row[1]);
    table.clear();
    if (!rows(db_, "select passNum, status, starNum from passData order by cast(passNum as integer)", table,
              why))
        return false;
    for (const auto& row : table) {
        const std::optional<int64_t> stars = wholeNumber(row[2]);
        // Clamping keeps the cast to int in range without hiding a bad value: "250" becomes 99 and
        // "abc" becomes -1, both outside the 0 to 3 that checkSave accepts.
        save.levels.emplace_back(row[1], stars ? int(std::clamp<int64_t>(*stars, -1, 99)) : -1);
    }
    table.clear();
    // Kept as a list of pairs and not as a map, so that checkSave can see a key that is there
    // twice.
    if (!rows(db_, "select key, value from keyAndValue order by rowid", table, why)) return false;
    for (const auto& row : table) save.counters.emplace_back(row[0], row[1]);
    out = std::move(save);
    return true;
}

std::string MonkeyInvariants::checkSave(const SaveState& save) {
    // Characters: 27 rows, exactly one equipped.
    if (save.characterStatus.size() != size_t(kCharacters))
        return "the save holds " + std::to_string(save.characterStatus.size()) + " characters, not 27";
    int equipped = 0;
    for (size_t id = 0; id < save.characterStatus.size(); ++id) {
        const std::string& status = save.characterStatus[id];
        if (status == "equip")
            ++equipped;
        else if (status != "lock" && status != "unlock")
            return "character " + std::to_string(id) + " has the status \"" + status + "\"";
    }
    if (equipped != 1) return std::to_string(equipped) + " characters are equipped, not exactly one";

    // Levels: 76 rows, the unlocked ones first, stars 0 to 3 only on unlocked levels, and a
    // level won with a star has opened the next one.
    if (save.levels.size() != size_t(kLevels))
        return "the save holds " + std::to_string(save.levels.size()) + " levels, not 76";
    int firstLocked = -1;
    for (int i = 0; i < kLevels; ++i) {
        const auto& [status, stars] = save.levels[size_t(i)];
        const std::string level = "level " + std::to_string(i + 1);
        if (status != "lock" && status != "unlock") return level + " has the status \"" + status + "\"";
        if (stars < 0 || stars > 3) return level + " has " + std::to_string(stars) + " stars (0 to 3)";
        if (status == "lock") {
            // Remembers the first locked level, after which no unlocked one may follow: with
            // levels 1 and 2 open, 3 locked and 4 open, firstLocked is 2 and level 4 is reported.
            if (firstLocked < 0) firstLocked = i;
            if (stars > 0) return level + " is locked but has " + std::to_string(stars) + " stars";
        } else if (firstLocked >= 0) {
            return level + " is unlocked while level " + std::to_string(firstLocked + 1) +
                   " before it is locked: levels unlock only in order";
        }
        if (stars > 0 && i + 1 < kLevels && save.levels[size_t(i + 1)].first != "unlock")
            return level + " was won with " + std::to_string(stars) + " stars but level " +
                   std::to_string(i + 2) + " is still locked";
    }
    // The loop accepts a save in which all levels are locked, so the first one is tested on its
    // own.
    if (save.levels[0].first != "unlock") return "level 1 is locked";

    // Counters: each once, numbers in range.
    for (const char* key : kCounterKeys) {
        int n = 0;
        for (const auto& [k, v] : save.counters) n += k == key;
        if (n != 1)
            return "the counter " + std::string(key) + " is in the save " + std::to_string(n) + " times";
    }
    // Has to come after the count above, which guarantees that counter() finds the key, and before
    // the reads below, which take the numbers without testing them again.
    for (const char* key : {"coin", "bodyPowerNum", "myStarNum", "unlockChapter", "isUnlimitBodyPower"})
        if (!counterValue(save, key))
            return std::string(key) + " is \"" + *counter(save, key) + "\", not a number";
    const int64_t coins = *counterValue(save, "coin");
    const int64_t stamina = *counterValue(save, "bodyPowerNum");
    const int64_t stars = *counterValue(save, "myStarNum");
    const int64_t chapters = *counterValue(save, "unlockChapter");
    const bool unlimited = *counterValue(save, "isUnlimitBodyPower") == 1;
    if (coins < 0) return "the save holds " + std::to_string(coins) + " coins";
    if (stars < 0) return "the save holds a star balance of " + std::to_string(stars);
    // The upper limit falls away while stamina is unlimited; a negative value is wrong either way.
    if (stamina < 0 || (!unlimited && stamina > 30))
        return "the save holds a stamina of " + std::to_string(stamina) + " (0 to 30)";
    if (chapters < 1 || chapters > 4)
        return "the save holds " + std::to_string(chapters) + " unlocked chapters";
    return {};
}

// Stars won raise both the balance and the levels' total, and a chapter moves stars from the
// balance to the costs, so the sum stays put. From balance 10 and 10 earned (0), winning 3 gives
// 13 - 13 = 0; a chapter costing 5 then gives 8 + 5 - 13 = 0. The value need not be 0, only
// constant.
int MonkeyInvariants::starLedger(const SaveState& save) {
    int earned = 0;
    for (const auto& level : save.levels) earned += std::max(level.second, 0);
    const int64_t balance = counterValue(save, "myStarNum").value_or(0);
    const int64_t chapters = counterValue(save, "unlockChapter").value_or(1);
    return int(balance) + spentOnChapters(chapters) - earned;
}

// Expects a save with kLevels levels, the number checkSave tests for, since the loop below indexes
// them without looking at the size.
std::string MonkeyInvariants::checkHub(const SaveState& save, const Global& hub) {
    auto differs = [&](const char* what, int64_t inHub, const char* key) -> std::string {
        const int64_t inFile = counterValue(save, key).value_or(-1);
        if (inHub == inFile) return {};
        return std::string("the hub's ") + what + " is " + std::to_string(inHub) + " but the save holds " +
               std::to_string(inFile);
    };
    for (const std::string& why :
         {differs("coins", hub.coin, "coin"), differs("stamina", hub.bodyPowerNum.load(), "bodyPowerNum"),
          differs("star balance", hub.myStarNum, "myStarNum"),
          differs("unlocked chapters", hub.unlockChapter, "unlockChapter")})
        if (!why.empty()) return why;
    if (hub.bodyPowerNum < 0 || (hub.isUnlimitBodyPower != 1 && hub.bodyPowerNum > hub.maxBodyPower))
        return "the hub's stamina is " + std::to_string(hub.bodyPowerNum.load()) + " (0 to 30)";
    for (int i = 0; i < kLevels; ++i) {
        const std::vector<std::string>& cached = hub.passDataCache[size_t(i)];
        const auto& [status, stars] = save.levels[size_t(i)];
        // The size is tested first so that the two entries exist. A cached star text that is not a
        // number gives an empty optional, which equals no number and so counts as a difference.
        if (cached.size() < 2 || cached[0] != status || wholeNumber(cached[1]) != int64_t(stars))
            return "the hub has level " + std::to_string(i + 1) + " as " +
                   (cached.size() < 2 ? std::string("nothing")
                                      : cached[0] + " with " + cached[1] + " stars") +
                   " but the save as " + status + " with " + std::to_string(stars) + " stars";
    }
    return {};
}

std::string MonkeyInvariants::checkView(const MonkeyView& view, const Global* hub) {
    if (view.screen == "none") return "no scene is running";
    if (view.screenLayers > 1)
        return "the running scene holds " + std::to_string(view.screenLayers) + " screens, not one";
    for (size_t i = 0; i < view.panels.size(); ++i) {
        // Each pair is tested once, the earlier entry first. The ancestor question is asked in
        // that one direction, so the order of view.panels matters.
        for (size_t j = i + 1; j < view.panels.size(); ++j) {
            if (view.panelNames[i] == view.panelNames[j])
                return "two " + view.panelNames[i] + " panels are open at once";
            // A panel may open another over itself (the stamina panel over the confirmation),
            // never two side by side.
            if (!isSelfOrAncestor(view.panels[i], view.panels[j]))
                return "the " + view.panelNames[i] + " and the " + view.panelNames[j] +
                       " panels are open side by side";
        }
    }
    if (view.hostDialogs.size() > 1) return "the exit dialog and the video show at once";
    if (!hub) return {};

    // The hub's handles name the level (or cave) that is on screen or about to be, or nothing:
    // anything else is a node that has gone.
    const GameScene* levels[] = {view.level, view.pendingLevel};
    // Compares addresses only and never follows the hub's pointer, which may belong to a node
    // already destroyed. layerOf is called on the view's own levels instead. A null handle is
    // fine: the hub then names nothing.
    auto known = [&](auto* pointer, auto layerOf) {
        if (!pointer) return true;
        for (const GameScene* level : levels)
            if (level && static_cast<const void*>(layerOf(level)) == static_cast<const void*>(pointer))
                return true;
        return false;
    };
    if (!known(hub->gameScene, [](const GameScene* s) { return s; }))
        return "the hub names a level scene that is neither running nor about to run";
    if (!known(hub->gameLayer, [](const GameScene* s) { return s->getGameLayer(); }))
        return "the hub names a play layer of no level on screen";
    if (!known(hub->gameBgLayer, [](const GameScene* s) { return s->getGameBgLayer(); }))
        return "the hub names a background layer of no level on screen";
    if (!known(hub->gameUILayer, [](const GameScene* s) { return s->getGameUILayer(); }))
        return "the hub names a control layer of no level on screen";
    if (hub->selectPass && hub->selectPass != view.cave && hub->selectPass != view.pendingCave)
        return "the hub names a cave select that is neither running nor about to run";
    return {};
}

std::string MonkeyInvariants::check(Global* hub, const MonkeyView& view) {
    // Needs neither the database nor a hub, so it comes first and also covers the time when there
    // is no hub.
    if (std::string why = checkView(view, hub); !why.empty()) return why;
    if (!hub) return {};
    // The stamina worker writes under the hub's lock; it is asleep now, but the lock says so.
    std::lock_guard<std::mutex> lock(hub->dataLock);
    std::string why;
    if (!open(why)) return why;
    // changedSinceLastRead() stands on the left so that it runs on each pass and notes the
    // version. The empty test forces a read as long as no levels have been loaded.
    if (changedSinceLastRead() || save_.levels.empty()) {
        if (!readSave(save_, why)) return "the save database cannot be read: " + why;
        if (why = checkSave(save_); !why.empty()) return why;
        const int ledger = starLedger(save_);
        // The first save that passes sets the baseline, so a run may begin from a save whose
        // ledger is not 0.
        if (!ledger_) ledger_ = ledger;
        if (ledger != *ledger_)
            return "stars came from nowhere or went: balance + chapter costs - stars of the levels went "
                   "from " +
                   std::to_string(*ledger_) + " to " + std::to_string(ledger);
    }
    // Runs even when the save has not changed, because the hub's values can move without a commit.
    return checkHub(save_, *hub);
}
