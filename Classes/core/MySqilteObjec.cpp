#include "core/MySqilteObjec.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"

namespace {

constexpr MySqilteObjec::Failure kOpenFailure{"open sql failed", "sqlite open error: %s"};
constexpr MySqilteObjec::Failure kCreateFailure{"create tanle failed", "sqlite exec error: %s"};
constexpr MySqilteObjec::Failure kInsertFailure{"insert into table failed", "sqlite exec into error : %s"};
constexpr MySqilteObjec::Failure kSearchFailure{"search table failed", "sqlite exec search error : %s"};
constexpr MySqilteObjec::Failure kUpdateFailure{"search update failed", "sqlite exec update error : %s"};
constexpr MySqilteObjec::Failure kDeleteFailure{"search delete failed", "sqlite exec delete error : %s"};

std::function<void(int)>& firstRunRowHook() {
    static std::function<void(int)> hook;
    return hook;
}

bool isIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Names are checked to be plain identifiers before they get here, so they go into the
// statement as written; only a name that is also an SQL keyword ("key") is quoted. Quoting
// every name would show up in SQLite's messages ('table "passData" already exists').
std::string sqlName(const std::string& name) {
    if (sqlite3_keyword_check(name.c_str(), static_cast<int>(name.size()))) return "\"" + name + "\"";
    return name;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> splitCommas(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        parts.push_back(
            trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

// One SQL literal: a single-quoted text ('' stands for a quote) or a plain number.
bool parseLiteral(const std::string& s, size_t& pos, std::string& out) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    if (pos >= s.size()) return false;
    out.clear();
    if (s[pos] == '\'') {
        for (++pos; pos < s.size(); ++pos) {
            if (s[pos] == '\'') {
                if (pos + 1 < s.size() && s[pos + 1] == '\'') {
                    out += '\'';
                    ++pos;
                } else {
                    ++pos;
                    return true;
                }
            } else {
                out += s[pos];
            }
        }
        return false;  // unterminated
    }
    size_t start = pos;
    if (s[pos] == '-' || s[pos] == '+') ++pos;
    bool digits = false;
    while (pos < s.size() && (std::isdigit(static_cast<unsigned char>(s[pos])) || s[pos] == '.')) {
        digits = digits || s[pos] != '.';
        ++pos;
    }
    out = s.substr(start, pos - start);
    return digits;
}

bool parseValueList(const std::string& list, std::vector<std::string>& values) {
    size_t pos = 0;
    for (;;) {
        std::string value;
        if (!parseLiteral(list, pos, value)) return false;
        values.push_back(value);
        while (pos < list.size() && std::isspace(static_cast<unsigned char>(list[pos]))) ++pos;
        if (pos == list.size()) return true;
        if (list[pos] != ',') return false;
        ++pos;
    }
}

// "name type" pairs; the type is optional and made of plain words ("text", "varchar(20)"
// is not used by the game and not accepted).
bool parseColumnList(const std::string& list, std::string& sqlColumns) {
    sqlColumns.clear();
    for (const std::string& part : splitCommas(list)) {
        size_t space = part.find_first_of(" \t");
        std::string name = part.substr(0, space);
        std::string type = space == std::string::npos ? std::string() : trim(part.substr(space));
        if (!isIdentifier(name)) return false;
        std::string sqlType;
        size_t pos = 0;
        while (pos < type.size()) {
            size_t end = type.find_first_of(" \t", pos);
            std::string word = type.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (!word.empty()) {
                if (!isIdentifier(word)) return false;
                sqlType += (sqlType.empty() ? "" : " ") + word;
            }
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        if (!sqlColumns.empty()) sqlColumns += ", ";
        sqlColumns += sqlName(name);
        if (!sqlType.empty()) sqlColumns += " " + sqlType;
    }
    return true;
}

// Leading decimal digits (after blanks and a sign), saturated at the int range.
int leadingInt(const std::string& text) {
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

std::string timeStamp() {
    std::time_t t = static_cast<std::time_t>(eng::clock().nowSeconds());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

struct SeedTable {
    const char* name;
    const char* columns;
    const char* keyColumn;
};
constexpr SeedTable kPlayerTable{"playerVirtue", "id text , name text , status text ,price text", "id"};
constexpr SeedTable kPassTable{"passData", "passNum text , status text,starNum text", "passNum"};
constexpr SeedTable kCounterTable{"keyAndValue", "key text , value text", "key"};

struct Counter {
    const char* key;
    const char* value;
};
constexpr Counter kCounters[] = {
    {"coin", "0"},          {"LastTimeForBody", "0"},   {"continueLoginDayNum", "0"},
    {"lastLoginDay", "0"},  {"bodyPowerNum", "30"},     {"myStarNum", "0"},
    {"unlockChapter", "1"}, {"unlimitTargetTime", "0"}, {"isUnlimitBodyPower", "0"},
    {"lastLimitTime", "0"}, {"limitRestartCount", "2"},
};

}  // namespace

std::unique_ptr<MySqilteObjec> MySqilteObjec::create() {
    std::unique_ptr<MySqilteObjec> object(new MySqilteObjec());
    object->initInfo();
    return object;
}

MySqilteObjec::~MySqilteObjec() {
    closeMySqlite();
    dropParked();
}

void MySqilteObjec::setFirstRunRowHookForTests(std::function<void(int)> hook) {
    firstRunRowHook() = std::move(hook);
}

std::string MySqilteObjec::getDatabasePath(const std::string& fileName) const {
    return eng::FileUtils::getInstance()->getWritablePath() + fileName;
}

void MySqilteObjec::logFailure(const Failure& what, const std::string& message) const {
    eng::log("%s", what.first);
    std::string text = message;
    if (text.empty()) text = db_ ? sqlite3_errmsg(db_) : "database not open";
    eng::log(what.second, text.c_str());
}

namespace {

// Which file a path names now; a file moved aside and made anew is another one.
bool fileIdentity(const std::string& path, dev_t& device, ino_t& inode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

}  // namespace

bool MySqilteObjec::openMySqlite(const std::string& fileName) {
    closeMySqlite();
    const std::string path = getDatabasePath(fileName);
    // The connection of the last bracket is taken again while it still has the file the path
    // names: opening (and reading the schema anew) is most of what a short bracket costs.
    dev_t device = 0;
    ino_t inode = 0;
    if (parked_ && parkedPath_ == path && fileIdentity(path, device, inode) && device == parkedDevice_ &&
        inode == parkedInode_) {
        db_ = parked_;
        parked_ = nullptr;
        result_ = SQLITE_OK;
        return true;
    }
    dropParked();
    sqlite3* db = nullptr;
    result_ = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result_ != SQLITE_OK) {
        eng::log("%s", kOpenFailure.first);
        eng::log(kOpenFailure.second, db ? sqlite3_errmsg(db) : sqlite3_errstr(result_));
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    dbPath_ = path;
    if (!fileIdentity(path, dbDevice_, dbInode_)) dbPath_.clear();  // not kept past the bracket
    return true;
}

void MySqilteObjec::closeMySqlite() {
    if (!db_) return;
    // Every statement has committed by now (a bracket's transaction ends inside it); only a
    // connection with nothing pending is kept for the next bracket.
    if (!dbPath_.empty() && sqlite3_get_autocommit(db_) && !sqlite3_next_stmt(db_, nullptr)) {
        dropParked();
        parked_ = db_;
        parkedPath_ = dbPath_;
        parkedDevice_ = dbDevice_;
        parkedInode_ = dbInode_;
    } else {
        sqlite3_close(db_);
    }
    db_ = nullptr;
}

void MySqilteObjec::dropParked() {
    if (parked_) sqlite3_close(parked_);
    parked_ = nullptr;
}

bool MySqilteObjec::run(const Failure& what, const std::string& sql, const std::vector<std::string>& params,
                        std::vector<std::string>* rows) {
    if (!db_) {
        result_ = SQLITE_MISUSE;
        logFailure(what);
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    result_ = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    if (result_ != SQLITE_OK) {
        logFailure(what);
        sqlite3_finalize(stmt);
        return false;
    }
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].c_str(),
                          static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (rows) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            rows->emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    }
    result_ = rc == SQLITE_DONE ? SQLITE_OK : rc;
    if (result_ != SQLITE_OK) logFailure(what);
    sqlite3_finalize(stmt);
    return result_ == SQLITE_OK;
}

bool MySqilteObjec::runInTransaction(const std::function<bool()>& body) {
    if (!run(kUpdateFailure, "begin immediate", {})) return false;
    if (body() && run(kUpdateFailure, "commit", {})) return true;
    // Keep the failing statement's code for the caller; the rollback's own is of no interest.
    const int failure = result_;
    if (db_ && !sqlite3_get_autocommit(db_)) run(kUpdateFailure, "rollback", {});
    result_ = failure;
    return false;
}

void MySqilteObjec::runReading(const std::function<void()>& body) {
    const bool began = db_ && sqlite3_exec(db_, "begin deferred", nullptr, nullptr, nullptr) == SQLITE_OK;
    body();
    if (began && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr);
}

bool MySqilteObjec::tableExists(const std::string& table) {
    if (!db_ || !isIdentifier(table)) return false;
    sqlite3_stmt* stmt = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_,
                           "select 1 from sqlite_master where type = 'table' and name = ?1 collate nocase",
                           -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    return found;
}

bool MySqilteObjec::columnExists(const std::string& table, const std::string& column) {
    if (!db_ || !isIdentifier(column)) return false;
    sqlite3_stmt* stmt = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db_, "select 1 from pragma_table_info(?1) where name = ?2 collate nocase", -1,
                           &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, column.c_str(), -1, SQLITE_TRANSIENT);
        found = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    return found;
}

bool MySqilteObjec::checkNames(const Failure& what, const std::string& table,
                               std::initializer_list<std::string> columns) {
    std::string problem;
    if (!db_) {
        problem = "database not open";
    } else if (!tableExists(table)) {
        problem = "no such table: " + table;
    } else {
        for (const std::string& column : columns) {
            if (!columnExists(table, column)) {
                problem = "no such column: " + column;
                break;
            }
        }
    }
    if (problem.empty()) return true;
    result_ = db_ ? SQLITE_ERROR : SQLITE_MISUSE;
    logFailure(what, problem);
    return false;
}

bool MySqilteObjec::createTable(const std::string& table, const std::string& columnList) {
    std::string columns;
    if (!isIdentifier(table) || !parseColumnList(columnList, columns)) {
        result_ = SQLITE_ERROR;
        logFailure(kCreateFailure, "malformed table definition: " + table);
        return false;
    }
    return run(kCreateFailure, "create table " + sqlName(table) + "(" + columns + ")", {});
}

bool MySqilteObjec::insetDataToTable(const std::string& table, const std::string& valueList) {
    if (!checkNames(kInsertFailure, table, {})) return false;
    std::vector<std::string> values;
    if (!parseValueList(valueList, values)) {
        result_ = SQLITE_ERROR;
        logFailure(kInsertFailure, "malformed value list");
        return false;
    }
    std::string marks;
    for (size_t i = 0; i < values.size(); ++i) marks += i ? ",?" : "?";
    return run(kInsertFailure, "insert into " + sqlName(table) + " values(" + marks + ")", values);
}

std::string MySqilteObjec::searchStringDataFromTable(const std::string& table, const std::string& column,
                                                     const std::string& keyColumn,
                                                     const std::string& keyValue) {
    if (!checkNames(kSearchFailure, table, {column, keyColumn})) return std::string();
    std::vector<std::string> rows;
    if (!run(kSearchFailure,
             "select " + sqlName(column) + " from " + sqlName(table) + " where " + sqlName(keyColumn) +
                 " like ?",
             {keyValue}, &rows))
        return std::string();
    return rows.empty() ? std::string() : rows.back();
}

int MySqilteObjec::searchIntDataFromTable(const std::string& table, const std::string& column,
                                          const std::string& keyColumn, const std::string& keyValue) {
    return leadingInt(searchStringDataFromTable(table, column, keyColumn, keyValue));
}

float MySqilteObjec::searchFloatDataFromTable(const std::string& table, const std::string& column,
                                              const std::string& keyColumn, const std::string& keyValue) {
    return static_cast<float>(
        std::strtod(searchStringDataFromTable(table, column, keyColumn, keyValue).c_str(), nullptr));
}

bool MySqilteObjec::setStringDataValue(const std::string& table, const std::string& column,
                                       const std::string& value, const std::string& whereColumn,
                                       const std::string& whereValue) {
    if (whereColumn.empty()) {
        // Key/value form: the second argument names the row.
        if (!checkNames(kUpdateFailure, table, {"value", "key"})) return false;
        return run(kUpdateFailure, "update " + sqlName(table) + " set \"value\" = ? where \"key\" = ?",
                   {value, column});
    }
    if (!checkNames(kUpdateFailure, table, {column, whereColumn})) return false;
    return run(kUpdateFailure,
               "update " + sqlName(table) + " set " + sqlName(column) + " = ? where " + sqlName(whereColumn) +
                   " = ?",
               {value, whereValue});
}

bool MySqilteObjec::setIntDataValue(const std::string& table, const std::string& column, int value,
                                    const std::string& whereColumn, const std::string& whereValue) {
    return setStringDataValue(table, column, std::to_string(value), whereColumn, whereValue);
}

bool MySqilteObjec::setFloatDataValue(const std::string& table, const std::string& column, float value,
                                      const std::string& whereColumn, const std::string& whereValue) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return setStringDataValue(table, column, text, whereColumn, whereValue);
}

bool MySqilteObjec::deleteTable(const std::string& table) {
    if (!checkNames(kUpdateFailure, table, {})) return false;
    return run(kUpdateFailure, "drop table " + sqlName(table), {});
}

bool MySqilteObjec::deleteData(const std::string& table, const std::string& column,
                               const std::string& value) {
    if (!checkNames(kDeleteFailure, table, {column})) return false;
    // The value comes unquoted ("5") or as a quoted text ("'player5'"); either way it is bound.
    std::string literal;
    size_t pos = 0;
    std::string bound =
        parseLiteral(value, pos, literal) && trim(value.substr(pos)).empty() ? literal : value;
    return run(kDeleteFailure, "delete from " + sqlName(table) + " where " + sqlName(column) + " = ?",
               {bound});
}

bool MySqilteObjec::addColumn(const std::string& table, const std::string& column, const std::string& type) {
    if (!checkNames(kDeleteFailure, table, {})) return false;
    std::string definition;
    if (!isIdentifier(column) || !parseColumnList(column + " " + type, definition)) {
        result_ = SQLITE_ERROR;
        logFailure(kDeleteFailure, "malformed column definition: " + column);
        return false;
    }
    return run(kDeleteFailure, "alter table " + sqlName(table) + " add column " + definition, {});
}

// --- start-up ---------------------------------------------------------------------------

bool MySqilteObjec::moveAsideIfDamaged(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;

    // Only a file that is not a database or whose contents are broken counts as damaged; a
    // file that is busy (another copy of the game) or unreadable for now is left alone.
    std::string problem;
    bool empty = false;
    auto damaged = [](int rc) { return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT; };
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "pragma integrity_check", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* verdict = sqlite3_column_text(stmt, 0);
            std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
            if (text != "ok") problem = "integrity check: " + text;
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        stmt = nullptr;
        // A readable file without a single table (emptied to 0 bytes, say) holds no progress,
        // but with the flag set nothing would ever create the tables again: every read would
        // give 0 (no stamina, so no level could start) and every write would fail.
        if (rc == SQLITE_OK && problem.empty() &&
            sqlite3_prepare_v2(db, "select count(*) from sqlite_master", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            empty = sqlite3_column_int(stmt, 0) == 0;
        sqlite3_finalize(stmt);
    }
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (damaged(rc)) {
            problem = message;
        } else {
            eng::log("save database %s could not be checked: %s", path.c_str(), message.c_str());
        }
    }
    sqlite3_close(db);
    if (empty) {
        eng::log("save database %s holds no tables; starting a fresh one", path.c_str());
        return false;
    }
    if (problem.empty()) return true;

    std::string aside = path + ".damaged-" + timeStamp();
    for (int n = 2; std::filesystem::exists(aside, ec); ++n)
        aside = path + ".damaged-" + timeStamp() + "-" + std::to_string(n);
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        eng::log("save database %s is damaged (%s) and could not be moved aside: %s", path.c_str(),
                 problem.c_str(), ec.message().c_str());
        return true;  // nothing better to do than to carry on with it
    }
    // A journal left beside the damaged file belongs to it, not to the fresh one.
    if (std::filesystem::exists(path + "-journal", ec))
        std::filesystem::rename(path + "-journal", aside + "-journal", ec);
    eng::log("save database %s is damaged (%s); kept as %s, starting a fresh one", path.c_str(),
             problem.c_str(), aside.c_str());
    return false;
}

bool MySqilteObjec::initInfo() {
    const std::string path = getDatabasePath(kFileName);
    bool usableFile = moveAsideIfDamaged(path);
    if (usableFile && eng::SettingsStore::getInstance()->getBoolForKey("initSqlite")) return true;
    if (createFirstRunContents()) eng::SettingsStore::getInstance()->setBoolForKey("initSqlite", true);
    return true;
}

// Creates the tables and rows that are missing, all in one transaction: a run that is cut
// short leaves the file as it was, and a file that already holds some or all of them (the
// settings flag was lost, or an older build was interrupted) gets no duplicate rows.
bool MySqilteObjec::createFirstRunContents() {
    if (!openMySqlite(kFileName)) return false;
    bool ok = run(kCreateFailure, "begin immediate", {});
    int inserted = 0;

    auto rowExists = [this](const SeedTable& table, const std::string& key) {
        std::vector<std::string> rows;
        run(kSearchFailure,
            std::string("select 1 from ") + sqlName(table.name) + " where " + sqlName(table.keyColumn) +
                " = ?",
            {key}, &rows);
        return !rows.empty();
    };
    auto seed = [&](const SeedTable& table, const std::string& key, const std::string& valueList) {
        if (!ok || rowExists(table, key)) return;
        ok = insetDataToTable(table.name, valueList);
        ++inserted;
        if (ok && firstRunRowHook()) firstRunRowHook()(inserted);
    };
    auto ensureTable = [&](const SeedTable& table) {
        if (ok && !tableExists(table.name)) ok = createTable(table.name, table.columns);
    };

    ensureTable(kPlayerTable);
    for (int k = 0; k < 27; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "player%d", k);
        std::string list = std::string("'','") + name + (k == 0 ? "','equip','0'" : "','lock','0'");
        list.insert(1, std::to_string(k));
        seed(kPlayerTable, std::to_string(k), list);
    }
    ensureTable(kPassTable);
    for (int c = 0; c < 4; ++c) {
        for (int p = 0; p < 19; ++p) {
            int i = c * 19 + p;
            char list[48];
            std::snprintf(list, sizeof list, "'%d'%s", i, i == 0 ? ", 'unlock' ,'0'" : ", 'lock' ,'0'");
            seed(kPassTable, std::to_string(i), list);
        }
    }
    ensureTable(kCounterTable);
    for (const Counter& counter : kCounters)
        seed(kCounterTable, counter.key, std::string("'") + counter.key + "' ,'" + counter.value + "'");

    if (ok) ok = run(kCreateFailure, "commit", {});
    if (!ok) sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    closeMySqlite();
    return ok;
}
