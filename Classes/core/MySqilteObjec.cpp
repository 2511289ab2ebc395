#include "core/MySqilteObjec.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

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

std::function<void()>& afterWriteHook() {
    static std::function<void()> hook;
    return hook;
}

std::mutex g_listenerMutex;
std::function<void(const std::string&)>& saveProblemListener() {
    static std::function<void(const std::string&)> listener;
    return listener;
}

// Result codes that mean the file cannot take changes now, as opposed to a mistake in a
// statement: said once instead of twice per statement.
bool isSaveProblem(int rc) {
    switch (rc & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return true;
        default:
            return false;
    }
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

constexpr SeedTable kSeedTables[] = {kPlayerTable, kPassTable, kCounterTable};

// Columns every first-run table must have for the game to use it.
const std::vector<std::string>& requiredColumns(const SeedTable& table) {
    static const std::vector<std::string> player = {"id", "name", "status", "price"};
    static const std::vector<std::string> pass = {"passNum", "status", "starNum"};
    static const std::vector<std::string> counter = {"key", "value"};
    if (std::string(table.name) == kPlayerTable.name) return player;
    if (std::string(table.name) == kPassTable.name) return pass;
    return counter;
}

// The keys of a table's first-run rows, in creation order. A start checks them all, and
// writes the value list of a row (seedValueList) only for the few that are missing.
std::vector<std::string> seedKeys(const SeedTable& table) {
    std::vector<std::string> keys;
    if (std::string(table.name) == kPlayerTable.name) {
        for (int k = 0; k < 27; ++k) keys.push_back(std::to_string(k));
    } else if (std::string(table.name) == kPassTable.name) {
        for (int i = 0; i < 4 * 19; ++i) keys.push_back(std::to_string(i));
    } else {
        for (const Counter& counter : kCounters) keys.emplace_back(counter.key);
    }
    return keys;
}

// The value list of the table's first-run row `index` (in creation order). Rows made again in
// a table that is there get no equipped character: another one may be.
std::string seedValueList(const SeedTable& table, size_t index, bool intoExistingTable) {
    const int i = static_cast<int>(index);
    if (std::string(table.name) == kPlayerTable.name) {
        char name[16];
        std::snprintf(name, sizeof name, "player%d", i);
        const bool equip = i == 0 && !intoExistingTable;
        std::string list = std::string("'','") + name + (equip ? "','equip','0'" : "','lock','0'");
        list.insert(1, std::to_string(i));
        return list;
    }
    if (std::string(table.name) == kPassTable.name) {
        char list[48];
        std::snprintf(list, sizeof list, "'%d'%s", i, i == 0 ? ", 'unlock' ,'0'" : ", 'lock' ,'0'");
        return list;
    }
    const Counter& counter = kCounters[index];
    return std::string("'") + counter.key + "' ,'" + counter.value + "'";
}

const SeedTable* seedTableNamed(const std::string& name) {
    for (const SeedTable& table : kSeedTables)
        if (name == table.name) return &table;
    return nullptr;
}

}  // namespace

// By default each connection sets aside room for twenty pages the first time it reads one,
// and fills in a header on each: twenty fresh pages of memory a start faults in for a save
// of four. Pages are allocated as they are read instead. A call once SQLite has started is
// refused, and changes nothing.
void MySqilteObjec::tuneLibrary() {
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

std::unique_ptr<MySqilteObjec> MySqilteObjec::create() {
    std::unique_ptr<MySqilteObjec> object(new MySqilteObjec());
    object->initInfo();
    return object;
}

MySqilteObjec::~MySqilteObjec() {
    closeMySqlite();
    dropParked();
    if (memoryDb_) closeConnection(memoryDb_);
}

void MySqilteObjec::setSaveProblemListener(std::function<void(const std::string&)> listener) {
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    saveProblemListener() = std::move(listener);
}

std::string MySqilteObjec::getSaveProblem() const {
    std::lock_guard<std::mutex> lock(problemMutex_);
    return saveProblem_;
}

void MySqilteObjec::noteSaveProblem(const std::string& reason) {
    if (!canSave_.exchange(false)) return;  // said already
    const std::string path = getDatabasePath(kFileName);
    std::string message = "progress cannot be saved: " + reason;
    if (reason.find(path) == std::string::npos) message += " (" + path + ")";
    {
        std::lock_guard<std::mutex> lock(problemMutex_);
        saveProblem_ = message;
    }
    eng::log("%s", message.c_str());
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard<std::mutex> lock(g_listenerMutex);
        listener = saveProblemListener();
    }
    if (listener) listener(path);
}

void MySqilteObjec::noteSaved() {
    if (memoryDb_ || canSave_.load()) return;
    canSave_ = true;
    {
        std::lock_guard<std::mutex> lock(problemMutex_);
        saveProblem_.clear();
    }
    eng::log("progress is saved again (%s)", getDatabasePath(kFileName).c_str());
}

void MySqilteObjec::setFirstRunRowHookForTests(std::function<void(int)> hook) {
    firstRunRowHook() = std::move(hook);
}

void MySqilteObjec::setAfterWriteHookForTests(std::function<void()> hook) {
    afterWriteHook() = std::move(hook);
}

std::string MySqilteObjec::getDatabasePath(const std::string& fileName) const {
    return eng::FileUtils::getInstance()->getWritablePath() + fileName;
}

void MySqilteObjec::logFailure(const Failure& what, const std::string& message) const {
    // The file cannot take changes and that has been said: one line, not two per statement.
    if (message.empty() && !canSave_.load() && isSaveProblem(result_)) return;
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
    pairs_.clear();
    if (memoryDb_) {
        db_ = memoryDb_;
        result_ = SQLITE_OK;
        beginBracket();
        return true;
    }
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
        beginBracket();
        return true;
    }
    dropParked();
    sqlite3* db = nullptr;
    result_ = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result_ != SQLITE_OK) {
        if (canSave_.load() || !isSaveProblem(result_)) {
            eng::log("%s", kOpenFailure.first);
            eng::log(kOpenFailure.second, db ? sqlite3_errmsg(db) : sqlite3_errstr(result_));
        }
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    dbPath_ = path;
    if (!fileIdentity(path, dbDevice_, dbInode_)) dbPath_.clear();  // not kept past the bracket
    // Each commit reaches the disk before the bracket ends (the default, said here so it stays
    // so); the journal is the rollback journal, deleted at each commit.
    sqlite3_exec(db_, "pragma synchronous = full", nullptr, nullptr, nullptr);
    beginBracket();
    return true;
}

// The write lock is taken at once, so the bracket's reads and writes are one consistent
// transaction. A file that cannot be written still gets a (read) transaction.
void MySqilteObjec::beginBracket() {
    changesBefore_ = sqlite3_total_changes(db_);
    int rc = sqlite3_exec(db_, "begin immediate", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr);
    checkSchemaKnowledge();
}

// Every bracket used to check its names against the schema again, at a prepared statement
// each (the start checks 23 names): between brackets another program may have changed the
// file. The schema cookie is what SQLite itself goes by: every change of the schema, by any
// connection, moves it on. It is read inside the bracket's transaction, so it holds for the
// whole bracket.
void MySqilteObjec::checkSchemaKnowledge() {
    const bool kept = schemaKept_ && schemaDb_ == db_;
    bool read = false;
    long long cookie = 0;
    if (sqlite3_stmt* stmt = cachedStatement("pragma schema_version")) {
        read = sqlite3_step(stmt) == SQLITE_ROW;
        if (read) cookie = sqlite3_column_int64(stmt, 0);
        sqlite3_reset(stmt);
    }
    if (!read || !kept || cookie != schemaCookie_) forgetSchema();
    schemaDb_ = db_;
    schemaCookie_ = cookie;
    schemaKept_ = read;
}

void MySqilteObjec::forgetSchema() {
    checkedTables_.clear();
    checkedColumns_.clear();
    tableNames_.reset();
    columnNames_.clear();
    schemaKept_ = false;  // what is learnt from now on is not kept past the bracket
}

void MySqilteObjec::commitBracket() {
    if (!db_ || sqlite3_get_autocommit(db_)) return;
    const bool changed = sqlite3_total_changes(db_) != changesBefore_;  // counted since the connection opened
    int rc = sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        if (changed && db_ != memoryDb_) noteSaved();
        return;
    }
    // The file keeps what the last good bracket left; this bracket's changes are dropped.
    std::string message = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    forgetSchema();
    result_ = rc;
    if (isSaveProblem(rc)) {
        noteSaveProblem(message + "; what was saved before is kept");
    } else {
        eng::log("save database: changes could not be written: %s", message.c_str());
    }
}

void MySqilteObjec::closeMySqlite() {
    pairs_.clear();
    if (!db_) return;
    // A pending statement would keep the commit from finishing; the prepared ones stay.
    if (statementsDb_ == db_)
        for (auto& entry : statements_) sqlite3_reset(entry.second);
    commitBracket();
    if (db_ == memoryDb_) {
        db_ = nullptr;
        return;
    }
    // The bracket's transaction has ended by now; only a connection with nothing pending is
    // kept for the next bracket.
    bool busy = false;
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(db_, nullptr); stmt && !busy;
         stmt = sqlite3_next_stmt(db_, stmt))
        busy = sqlite3_stmt_busy(stmt) != 0;
    if (!dbPath_.empty() && sqlite3_get_autocommit(db_) && !busy) {
        dropParked();
        parked_ = db_;
        parkedPath_ = dbPath_;
        parkedDevice_ = dbDevice_;
        parkedInode_ = dbInode_;
    } else {
        closeConnection(db_);
    }
    db_ = nullptr;
}

void MySqilteObjec::dropParked() {
    if (parked_) closeConnection(parked_);
    parked_ = nullptr;
}

void MySqilteObjec::closeConnection(sqlite3* db) {
    if (db == statementsDb_) dropStatements();
    if (db == schemaDb_) {
        forgetSchema();
        schemaDb_ = nullptr;
    }
    sqlite3_close(db);
}

bool MySqilteObjec::run(const Failure& what, const std::string& sql, const std::vector<std::string>& params,
                        std::vector<std::string>* rows) {
    if (!db_) {
        result_ = SQLITE_MISUSE;
        logFailure(what);
        return false;
    }
    const bool changesSchema = sql.rfind("create", 0) == 0 || sql.rfind("drop", 0) == 0 ||
                               sql.rfind("alter", 0) == 0 || sql.rfind("rollback", 0) == 0;
    if (changesSchema) forgetSchema();
    if (changesSchema || !sql.starts_with("select")) pairs_.clear();  // what a read remembered may change
    sqlite3_stmt* stmt = changesSchema ? nullptr : cachedStatement(sql);
    const bool cached = stmt != nullptr;
    if (!stmt) {
        result_ = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        if (result_ != SQLITE_OK) {
            logFailure(what);
            sqlite3_finalize(stmt);
            return false;
        }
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
    if (result_ != SQLITE_OK) {
        forgetSchema();  // SQLite may have rolled the bracket back
        pairs_.clear();
        logFailure(what);
        // The disk is full, the file went read-only: SQLite has rolled the bracket back.
        if (isSaveProblem(result_) && db_ != memoryDb_)
            noteSaveProblem(std::string(sqlite3_errmsg(db_)) + "; what was saved before is kept");
    }
    const bool wrote = result_ == SQLITE_OK && !sqlite3_stmt_readonly(stmt);
    if (cached) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    } else {
        sqlite3_finalize(stmt);
    }
    if (wrote && afterWriteHook()) afterWriteHook()();
    return result_ == SQLITE_OK;
}

// A savepoint inside the bracket's transaction: the body's writes go or stay together, and the
// bracket still commits as a whole when it closes.
bool MySqilteObjec::runInTransaction(const std::function<bool()>& body) {
    if (!run(kUpdateFailure, "savepoint together", {})) return false;
    if (body() && run(kUpdateFailure, "release together", {})) return true;
    // Keep the failing statement's code for the caller; the rollback's own is of no interest.
    const int failure = result_;
    if (db_ && !sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "rollback to together", nullptr, nullptr, nullptr);
        forgetSchema();  // what the body made is gone again
        pairs_.clear();
        sqlite3_exec(db_, "release together", nullptr, nullptr, nullptr);
    }
    result_ = failure;
    return false;
}

// The bracket's transaction already takes the file's lock once; a reading outside a bracket
// (none in the game) gets a read transaction of its own.
void MySqilteObjec::runReading(const std::function<void()>& body) {
    const bool began = db_ && sqlite3_get_autocommit(db_) &&
                       sqlite3_exec(db_, "begin deferred", nullptr, nullptr, nullptr) == SQLITE_OK;
    body();
    if (began && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr);
}

// A bracket runs the same few statements with other values over and over (the start reads
// 152 level values), and the next bracket the same ones again: each is prepared once per
// connection and reused. A statement that a change of the schema has outdated is prepared
// again by SQLite when it next runs.
sqlite3_stmt* MySqilteObjec::cachedStatement(const std::string& sql) {
    if (statementsDb_ != db_) {
        dropStatements();
        statementsDb_ = db_;
    }
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;  // prepared again by the caller, which reports the error
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

void MySqilteObjec::dropStatements() {
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
    statements_.clear();
    statementsDb_ = nullptr;
}

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// SQLite's nocase: equal texts, ASCII letters in either case.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;  // names are mostly asked for as they were written
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

bool listHolds(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& entry : names)
        if (sameName(entry, name)) return true;
    return false;
}

// The first column of every row of a prepared statement (bound already), which is reset.
// False when the statement fails; `names` then holds the rows before the failure.
bool readNames(sqlite3_stmt* stmt, std::vector<std::string>& names) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        names.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                           text ? static_cast<size_t>(sqlite3_column_bytes(stmt, 0)) : 0u);
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

}  // namespace

// The main database's tables are read once, and each name is looked up among them as
// "name = ? collate nocase" would find it.
bool MySqilteObjec::tableExists(const std::string& table) {
    if (!db_ || !isIdentifier(table)) return false;
    if (schemaDb_ != db_) {
        forgetSchema();
        schemaDb_ = db_;
    }
    if (tableNames_) return listHolds(*tableNames_, table);
    sqlite3_stmt* stmt = cachedStatement("select name from sqlite_master where type = 'table'");
    if (!stmt) return false;
    std::vector<std::string> names;
    if (!readNames(stmt, names)) return listHolds(names, table);  // asked again next time
    tableNames_ = std::move(names);
    return listHolds(*tableNames_, table);
}

// A table's columns are read once (pragma_table_info prepares a statement of its own each
// time it runs), by the table's name as asked.
bool MySqilteObjec::columnExists(const std::string& table, const std::string& column) {
    if (!db_ || !isIdentifier(column)) return false;
    if (schemaDb_ != db_) {
        forgetSchema();
        schemaDb_ = db_;
    }
    auto known = columnNames_.find(table);
    if (known != columnNames_.end()) return listHolds(known->second, column);
    sqlite3_stmt* stmt = cachedStatement("select name from pragma_table_info(?1)");
    if (!stmt) return false;
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> names;
    if (!readNames(stmt, names)) return listHolds(names, column);  // asked again next time
    return listHolds(columnNames_.emplace(table, std::move(names)).first->second, column);
}

bool MySqilteObjec::checkNames(const Failure& what, const std::string& table,
                               std::initializer_list<std::string> columns) {
    // Only the connection's own statements change the schema within a bracket (its write lock
    // keeps other connections out), and between brackets the cookie tells: a name checked
    // once stays good until it moves.
    auto tableChecked = [this](const std::string& name) { return listHolds(checkedTables_, name); };
    auto columnChecked = [this, &table](const std::string& column) {
        for (const auto& [checkedTable, checkedColumn] : checkedColumns_)
            if (sameName(checkedTable, table) && sameName(checkedColumn, column)) return true;
        return false;
    };
    if (db_ && schemaDb_ == db_) {
        bool all = tableChecked(table);
        for (const std::string& column : columns) all = all && columnChecked(column);
        if (all) return true;
    }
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
    if (problem.empty()) {
        if (!tableChecked(table)) checkedTables_.push_back(table);
        for (const std::string& column : columns)
            if (!columnChecked(column)) checkedColumns_.emplace_back(table, column);
        return true;
    }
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

bool MySqilteObjec::insertNamed(const std::string& table, const std::vector<std::string>& columns,
                                const std::string& valueList) {
    std::vector<std::string> values;
    if (!parseValueList(valueList, values) || values.size() != columns.size()) return false;
    std::string names, marks;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + sqlName(column);
        marks += marks.empty() ? "?" : ",?";
    }
    return run(kInsertFailure, "insert into " + sqlName(table) + "(" + names + ") values(" + marks + ")",
               values);
}

namespace {

// The key "like" compares: without wildcards in the pattern, equal texts with ASCII letters in
// either case.
std::string likeKey(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

}  // namespace

// The value of each key of the two columns, as the last row a scan of the table meets with it:
// read once per bracket, then looked up in memory. The bracket's transaction holds the file's
// write lock, so nothing but the bracket's own writes (which drop the pairs) can change them.
const MySqilteObjec::KeyedValues* MySqilteObjec::columnPairs(const std::string& table,
                                                             const std::string& column,
                                                             const std::string& keyColumn) {
    auto found = pairs_.find(std::tie(table, column, keyColumn));
    if (found != pairs_.end()) return &found->second;
    const std::string sql =
        "select " + sqlName(keyColumn) + ", " + sqlName(column) + " from " + sqlName(table);
    sqlite3_stmt* stmt = cachedStatement(sql);
    if (!stmt) {
        result_ = sqlite3_errcode(db_);
        logFailure(kSearchFailure);
        return nullptr;
    }
    KeyedValues pairs;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(stmt, 0);
        if (!key) continue;  // an SQL null, which "like" never matches
        const unsigned char* value = sqlite3_column_text(stmt, 1);
        pairs.insert_or_assign(likeKey(std::string(reinterpret_cast<const char*>(key))),
                               value ? reinterpret_cast<const char*>(value) : "");
    }
    sqlite3_reset(stmt);
    result_ = rc == SQLITE_DONE ? SQLITE_OK : rc;
    if (result_ != SQLITE_OK) {
        forgetSchema();
        logFailure(kSearchFailure);
        if (isSaveProblem(result_) && db_ != memoryDb_)
            noteSaveProblem(std::string(sqlite3_errmsg(db_)) + "; what was saved before is kept");
        return nullptr;
    }
    return &pairs_.emplace(std::make_tuple(table, column, keyColumn), std::move(pairs)).first->second;
}

std::string MySqilteObjec::searchStringDataFromTable(const std::string& table, const std::string& column,
                                                     const std::string& keyColumn,
                                                     const std::string& keyValue) {
    if (!checkNames(kSearchFailure, table, {column, keyColumn})) return std::string();
    // A bracket reads the same table again and again (the start reads 152 level values, the
    // character checks 81): one pass over the table answers them all. Keys with the wildcards
    // of "like" go to SQLite itself.
    if (keyValue.find_first_of("%_") == std::string::npos) {
        const KeyedValues* pairs = columnPairs(table, column, keyColumn);
        if (!pairs) return std::string();
        auto match = pairs->find(likeKey(keyValue));
        return match == pairs->end() ? std::string() : match->second;
    }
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
        if (!run(kUpdateFailure, "update " + sqlName(table) + " set \"value\" = ? where \"key\" = ?",
                 {value, column}))
            return false;
        if (sqlite3_changes(db_) > 0) return true;
        // The row is gone (a damaged file): the change must not vanish without a trace.
        eng::log("save database: the %s row \"%s\" was missing; written again", table.c_str(),
                 column.c_str());
        return run(kUpdateFailure, "insert into " + sqlName(table) + "(\"key\", \"value\") values(?, ?)",
                   {column, value});
    }
    if (!checkNames(kUpdateFailure, table, {column, whereColumn})) return false;
    const std::string update = "update " + sqlName(table) + " set " + sqlName(column) + " = ? where " +
                               sqlName(whereColumn) + " = ?";
    if (!run(kUpdateFailure, update, {value, whereValue})) return false;
    if (sqlite3_changes(db_) > 0 || !restoreMissingRow(table, whereColumn, whereValue)) return true;
    return run(kUpdateFailure, update, {value, whereValue});
}

// Only rows that the first run makes are restored: an update whose where clause matches
// nothing for another reason (no character equipped, say) is not an error.
bool MySqilteObjec::restoreMissingRow(const std::string& table, const std::string& column,
                                      const std::string& value) {
    const SeedTable* seed = seedTableNamed(table);
    if (!seed) return false;
    std::string key = value;
    if (seed == &kSeedTables[0] && column == "name") {
        if (value.rfind("player", 0) != 0) return false;
        key = value.substr(6);
    } else if (column != seed->keyColumn) {
        return false;
    }
    const std::vector<std::string> keys = seedKeys(*seed);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != key) continue;
        std::vector<std::string> rows;
        run(kSearchFailure, "select 1 from " + sqlName(table) + " where " + sqlName(seed->keyColumn) + " = ?",
            {key}, &rows);
        if (!rows.empty()) return false;  // there, only already holding the value
        eng::log("save database: the %s row %s = \"%s\" was missing; written again", table.c_str(),
                 seed->keyColumn, key.c_str());
        return insertNamed(table, requiredColumns(*seed), seedValueList(*seed, i, true));
    }
    return false;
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

bool MySqilteObjec::moveAsideIfDamaged(const std::string& path, sqlite3*& db) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;

    // Only a file that is not a database or whose contents are broken counts as damaged; a
    // file that is busy (another copy of the game) or unreadable for now is left alone.
    //
    // "quick_check" reads every page of the file and checks each table's tree: page and cell
    // formats, cells that overlap or run off their page, keys out of order, pages used twice or
    // lost, the free list, and NOT NULL and CHECK constraints. Next to "integrity_check" it does
    // not compare indexes with their tables nor check UNIQUE: the game's tables have no index
    // and no constraint, and an index found in the file is dropped at start anyway.
    std::string problem;
    auto damaged = [](int rc) { return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT; };
    int rc = db ? SQLITE_OK : sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "pragma quick_check", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* verdict = sqlite3_column_text(stmt, 0);
            std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
            if (text != "ok") problem = "integrity check: " + text;
            rc = SQLITE_OK;
        }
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
    if (problem.empty()) return true;
    sqlite3_close(db);
    db = nullptr;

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

std::string MySqilteObjec::whyUnwritable(const std::string& path, sqlite3*& db) const {
    db = nullptr;
    const std::string dir = std::filesystem::path(path).parent_path().string();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "the folder " + dir + " cannot be made";
    if (::access(dir.c_str(), W_OK) != 0) return "the folder " + dir + " is read-only";
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return path + " is a folder";
        if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    }
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string problem;
    if (rc != SQLITE_OK)
        problem = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    else if (sqlite3_db_readonly(db, "main") == 1)
        problem = path + " is read-only";
    if (!problem.empty()) {
        sqlite3_close(db);
        db = nullptr;
    }
    return problem;
}

void MySqilteObjec::useMemoryCopy(const std::string& path) {
    sqlite3* memory = nullptr;
    if (sqlite3_open(":memory:", &memory) != SQLITE_OK) {
        sqlite3_close(memory);
        return;  // no memory either: every bracket fails to open, and says so
    }
    struct stat st {};
    sqlite3* file = nullptr;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(memory, "main", file, "main");
        int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(backup);
        char** table = nullptr;
        int rows = 0, columns = 0;
        bool sound = rc == SQLITE_DONE &&
                     sqlite3_get_table(memory, "pragma integrity_check", &table, &rows, &columns, nullptr) ==
                         SQLITE_OK &&
                     rows == 1 && columns == 1 && std::string(table[1] ? table[1] : "") == "ok";
        sqlite3_free_table(table);
        if (!sound) {
            eng::log("save database %s cannot be read either; playing from first-run values", path.c_str());
            sqlite3_close(memory);
            sqlite3_open(":memory:", &memory);
        }
    }
    sqlite3_close(file);
    memoryDb_ = memory;
}

bool MySqilteObjec::initInfo() {
    const std::string path = getDatabasePath(kFileName);
    // One connection does the start's checks and then serves the brackets: opening the file
    // (and reading its schema) is most of what each check would cost on its own.
    sqlite3* db = nullptr;
    const std::string unwritable = whyUnwritable(path, db);
    if (!unwritable.empty()) {
        useMemoryCopy(path);
        noteSaveProblem(unwritable + "; playing on without saving");
        createFirstRunContents();
        return true;
    }
    // A file left in another journal mode by some tool comes back to the rollback journal.
    sqlite3_exec(db, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
    if (moveAsideIfDamaged(path, db) && db) {
        closeMySqlite();
        dropParked();
        if (fileIdentity(path, parkedDevice_, parkedInode_)) {
            // Each commit reaches the disk before the bracket ends (see openMySqlite).
            sqlite3_exec(db, "pragma synchronous = full", nullptr, nullptr, nullptr);
            parked_ = db;
            parkedPath_ = dbPath_ = path;
            dbDevice_ = parkedDevice_;
            dbInode_ = parkedInode_;
            db = nullptr;
        }
    }
    sqlite3_close(db);  // a file moved aside was closed already
    if (createFirstRunContents()) eng::SettingsStore::getInstance()->setBoolForKey("initSqlite", true);
    return true;
}

// Creates the tables and rows that are missing, all in one transaction: a run that is cut
// short leaves the file as it was, and a file that already holds some or all of them (the
// settings flag was lost, a table was dropped, an older build was interrupted) gets no
// duplicate rows. On a file that had tables before, each table rebuilt or filled up is
// named in one log line.
bool MySqilteObjec::createFirstRunContents() {
    if (!openMySqlite(kFileName)) return false;
    bool ok = !sqlite3_get_autocommit(db_);  // the bracket's transaction is open
    if (!ok) {
        result_ = sqlite3_errcode(db_);
        logFailure(kCreateFailure);
    }
    std::vector<std::string> names;
    run(kSearchFailure, "select name from sqlite_master where type = 'table'", {}, &names);
    const bool fresh = names.empty();
    // The game makes no triggers, views or indexes. One found in the file was put there by
    // something else, and can make the game's writes fail or vanish (a trigger that deletes
    // what is inserted, a view in a table's place, a unique index on a value): dropped.
    std::vector<std::string> foreign;
    run(kSearchFailure,
        "select type || ' \"' || replace(name, '\"', '\"\"') || '\"' from sqlite_master "
        "where type in ('trigger', 'view', 'index') and name not like 'sqlite_autoindex%'",
        {}, &foreign);
    for (const std::string& what : foreign) {
        if (!ok) break;
        eng::log("save database: %s is not the game's; dropped", what.c_str());
        ok = run(kCreateFailure, "drop " + what, {});
    }
    // The settings remember that the file was made: all of it is gone (emptied to 0 bytes,
    // every table dropped).
    if (fresh && !memoryDb_ && eng::SettingsStore::getInstance()->getBoolForKey("initSqlite"))
        eng::log("save database %s holds no tables; starting a fresh one",
                 getDatabasePath(kFileName).c_str());
    int inserted = 0;

    for (const SeedTable& table : kSeedTables) {
        if (!ok) break;
        bool rebuilt = false;
        if (tableExists(table.name)) {
            std::string lacking;
            for (const std::string& column : requiredColumns(table))
                if (!columnExists(table.name, column)) lacking = column;
            if (!lacking.empty()) {
                std::string aside = std::string(table.name) + "_damaged_" + timeStamp();
                for (char& c : aside)
                    if (c == '-') c = '_';
                ok = run(kCreateFailure,
                         "alter table " + sqlName(table.name) + " rename to " + sqlName(aside), {});
                if (!ok) break;
                eng::log(
                    "save database: table %s lacks the column %s; kept as %s and rebuilt with its first-run "
                    "rows",
                    table.name, lacking.c_str(), aside.c_str());
                rebuilt = true;
            }
        } else if (!fresh) {
            eng::log("save database: table %s was missing; rebuilt with its first-run rows", table.name);
            rebuilt = true;
        }
        if (!tableExists(table.name)) ok = createTable(table.name, table.columns);

        std::vector<std::string> present;
        if (ok)
            run(kSearchFailure,
                std::string("select ") + sqlName(table.keyColumn) + " from " + sqlName(table.name), {},
                &present);
        std::set<std::string> have(present.begin(), present.end());
        int restored = 0;
        const std::vector<std::string> keys = seedKeys(table);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!ok) break;
            if (have.count(keys[i])) continue;
            ok = insertNamed(table.name, requiredColumns(table), seedValueList(table, i, !present.empty()));
            ++inserted;
            ++restored;
            if (ok && firstRunRowHook()) firstRunRowHook()(inserted);
        }
        if (ok && restored > 0 && !fresh && !rebuilt)
            eng::log("save database: %d missing rows of table %s written again with their first-run values",
                     restored, table.name);
    }

    if (!ok) {
        sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        forgetSchema();
    }
    closeMySqlite();
    return ok && result_ == SQLITE_OK;
}
