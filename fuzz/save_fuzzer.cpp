// The save database, edited the way a damaged or hand-edited file is: the input is a list of
// SQL edits of a sound save (tables dropped or renamed, rows deleted or doubled, odd values,
// wrong columns, triggers that refuse writes), not raw file bytes. The game then starts on
// it, plays its writes (stamina, coins, a level's stars, a purchase, the lottery), and starts
// again; the second start must find the three tables with every first-run row and a sound file.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/MySqilteObjec.h"
#include "economy/BodyPowerTimeCheck.h"
#include "economy/CharacterLedger.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

// What the fuzzer knows of one save table. Rows is the number of rows a first run creates, and
// checkMended() demands that many keys.
struct Table {
    const char* name;
    const char* keyColumn;
    std::vector<const char*> columns;
    int rows;
};
// edit() picks an entry with % 3, so that divisor has to follow the length of this list.
const Table kTables[] = {
    {"playerVirtue", "id", {"id", "name", "status", "price"}, 27},
    {"passData", "passNum", {"passNum", "status", "starNum"}, 76},
    {"keyAndValue", "key", {"key", "value"}, 11},
};
// Must hold as many names as the keyAndValue row count above: checkMended() indexes it up to that
// count and keyOf() takes % 11.
const char* const kCounterKeys[] = {"coin",          "LastTimeForBody",   "continueLoginDayNum",
                                    "lastLoginDay",  "bodyPowerNum",      "myStarNum",
                                    "unlockChapter", "unlimitTargetTime", "isUnlimitBodyPower",
                                    "lastLimitTime", "limitRestartCount"};
// Values at the edges of parsing: one past either end of the 32-bit range, numbers with trailing
// letters or spaces, an SQL quote and the LIKE wildcards.
const char* const kOddValues[] = {
    "",       "-1",           "2147483648", "-2147483649", "99999999999999999999",
    "1e999",  "nan",          "0x10",       "lock",        "equip",
    "unlock", " 30 ",         "3.7",        "'",           "%",
    "_",      "\xe6\xbb\xa1", "30abc",      "-0",          "9223372036854775807"};

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    // Past the end of the input each read gives 0, so an edit begun on the last bytes still
    // completes and the same input always gives the same edits.
    unsigned byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::string text() {
        const size_t n = std::min<size_t>(byte() % 24, size_ - std::min(pos_, size_));
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

std::string quote(const std::string& s) {
    std::string out = "'";
    // Doubling the quotes keeps any text a single SQL literal: a lone ' becomes ''''.
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string keyOf(const Table& t, unsigned n) {
    if (std::string(t.name) == "keyAndValue") return kCounterKeys[n % 11];
    // The 27 rows of playerVirtue give 0 to 28, while a first run has keys 0 to 26, so some edits
    // match no row.
    return std::to_string(n % unsigned(t.rows + 2));  // now and then one past the end
}

std::string value(Input& in) {
    // Out of 256 byte values, 200 choose an odd value (ten for each of the 20), 30 free text, 15
    // null and 11 a blob.
    const unsigned pick = in.byte();
    if (pick < 200) return quote(kOddValues[pick % (sizeof kOddValues / sizeof *kOddValues)]);
    if (pick < 230) return quote(in.text());
    if (pick < 245) return "null";
    return "x'00ff'";
}

// One edit; the statements may fail (a table already gone), which is part of the game.
std::string edit(Input& in) {
    // The first three bytes choose table, column and kind of edit; some kinds read more. Bytes 1,
    // 2, 4, 21 give passData, starNum, case 4 and value 21 % 20 = 1: update passData set starNum =
    // '-1'.
    const Table& t = kTables[in.byte() % 3];
    const std::string name = t.name;
    const std::string column = t.columns[in.byte() % t.columns.size()];
    switch (in.byte() % 14) {
        case 0:
            return "drop table " + name;
        case 1:
            return "delete from " + name + " where " + t.keyColumn + " = " + quote(keyOf(t, in.byte()));
        case 2:
            return "delete from " + name;
        case 3:
            return "update " + name + " set " + column + " = " + value(in) + " where " + t.keyColumn + " = " +
                   quote(keyOf(t, in.byte()));
        case 4:
            return "update " + name + " set " + column + " = " + value(in);
        // Copies a row onto itself to make a duplicate; where the key is unique the insert simply
        // fails.
        case 5:
            return "insert into " + name + " select * from " + name + " where " + t.keyColumn + " = " +
                   quote(keyOf(t, in.byte()));
        case 6:
            return "alter table " + name + " add column extra" + std::to_string(in.byte() % 4) + " text";
        case 7:
            return "alter table " + name + " rename to " + name + "_old";
        // Keeps the name but leaves a table of one text column and no rows.
        case 8:
            return "drop table " + name + "; create table " + name + "(" + column + " text)";
        // Rebuilds the table from its first two columns, declared as integers and without a key,
        // and keeps their data. sqlite3_exec stops at the first statement that fails, so a table
        // already lacking one of these columns is left half rebuilt.
        case 9:
            return "create table tmp as select * from " + name + "; drop table " + name + "; create table " +
                   name + "(" + t.columns[0] + " integer" +
                   (t.columns.size() > 1 ? std::string(", ") + t.columns[1] + " integer" : "") +
                   "); insert into " + name + " select " + t.columns[0] +
                   (t.columns.size() > 1 ? std::string(", ") + t.columns[1] : "") +
                   " from tmp; drop table tmp";
        case 10:
            // Every update that touches a row of this table now fails, while inserts and deletes
            // still work.
            return "create trigger refuse" + std::to_string(in.byte() % 4) + " before update on " + name +
                   " begin select raise(abort, 'refused'); end";
        case 11:
            // An insert reports success, yet its row is gone straight afterwards.
            return "create trigger vanish" + std::to_string(in.byte() % 4) + " after insert on " + name +
                   " begin delete from " + name + " where rowid = new.rowid; end";
        case 12:
            return "alter table " + name + " rename column " + column + " to " + column + "_renamed";
        default:
            // A view answers selects under the table's name but refuses writes, and drop table
            // does not remove it.
            return "drop table " + name + "; create view " + name + " as select 1 as " + column;
    }
}

const std::string& pristineSave() {
    // Made once per process: the game writes its own first-run save into an empty place, and each
    // run starts from a copy of those bytes. The instance is destroyed before the file is read, so
    // its writes are finished.
    static const std::string bytes = [] {
        const std::string dir = fuzz::scratchDir("pristine");
        eng::FileUtils::getInstance()->setWritablePath(dir);
        eng::SettingsStore::destroyInstance();
        Global::getInstance();
        Global::destroyInstanceForTests();
        std::ifstream in(dir + "/jump.mqa", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

std::vector<std::string> column(sqlite3* db, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    // A query that cannot be prepared gives an empty list, which checkMended() treats as a failed
    // check.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // SQLite's pointer lasts only until the next step, so the text is copied. Null is kept
            // as an empty string.
            const unsigned char* t = sqlite3_column_text(stmt, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
    // Needed before the database closes: sqlite3_close refuses while a statement is open.
    // Finalizing null does nothing.
    sqlite3_finalize(stmt);
    return out;
}

// After a start the file holds the three tables, each with every first-run key, and is sound.
void checkMended(const std::string& path) {
    sqlite3* db = nullptr;
    // Read-only, so the check neither creates a missing file nor changes what it looks at.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
    if (column(db, "pragma integrity_check") != std::vector<std::string>{"ok"}) std::abort();
    for (const Table& t : kTables) {
        std::vector<std::string> keys = column(db, std::string("select ") + t.keyColumn + " from " + t.name);
        for (int k = 0; k < t.rows; ++k) {
            const std::string key =
                std::string(t.name) == "keyAndValue" ? kCounterKeys[k] : std::to_string(k);
            // Only missing keys count; extra or duplicate rows are allowed.
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) std::abort();
        }
    }
    sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    // Comes before the writable path is set below, because its first call points that path at its
    // own directory.
    const std::string& pristine = pristineSave();
    const std::string dir = fuzz::scratchDir("save");
    const std::string path = dir + "/jump.mqa";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before SQLite opens it.
    std::ofstream(path, std::ios::binary)
        .write(pristine.data(), static_cast<std::streamsize>(pristine.size()));
    eng::FileUtils::getInstance()->setWritablePath(dir);
    eng::SettingsStore::destroyInstance();
    eng::SettingsStore::getInstance()->setBoolForKey("initSqlite", true);

    Input in(data, size);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // At most 16 edits on one connection. Their results are ignored, and later edits work on
    // whatever the earlier ones left.
    for (int edits = 0; edits < 16 && !in.empty(); ++edits)
        sqlite3_exec(db, edit(in).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);

    Global* hub = Global::getInstance();
    hub->getBodyPowerTime()->readyProcessForTime();
    hub->getBodyPowerTime()->useBodyPower(3);
    hub->ShiPinHuiTiao();
    {
        Global::SaveBracket save(*hub);
        save->setIntDataValue("passData", "starNum", 3, "passNum", "0");
        save->setStringDataValue("passData", "status", "unlock", "passNum", "1");
        // The count may come from an edited row, so the sum is made in 64 bits and capped:
        // 2147483646 + 3 would overflow an int and is stored as 2147483647.
        save->setIntDataValue("keyAndValue", "myStarNum",
                              static_cast<int>(std::min<int64_t>(int64_t(hub->myStarNum) + 3, INT32_MAX)), "",
                              "");
    }
    CharacterLedger::load(*hub);
    // Whether the purchase or the draw succeeds does not matter here; only the state of the file
    // afterwards is checked.
    CharacterLedger::buy(*hub, "player5", 500);
    CharacterLedger::equip(*hub, "player5");
    std::string prize;
    CharacterLedger::drawPrize(*hub, 200, prize);
    Global::destroyInstanceForTests();

    // Checked once after the first start and its writes, and again after a second start that reads
    // what the first left.
    checkMended(path);
    hub = Global::getInstance();
    if (CharacterLedger::load(*hub).size() != size_t(CharacterLedger::kCharacterCount)) std::abort();
    Global::destroyInstanceForTests();
    checkMended(path);
    return 0;
}
