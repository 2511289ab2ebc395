// The save database "jump.mqa": the only code that talks to SQLite.
//
// Callers bracket their work: openMySqlite("jump.mqa"), reads and writes, closeMySqlite(),
// all while holding Global::dataLock (the stamina worker shares the one connection). The
// connection itself outlives the bracket while the path still names the same file, so the
// file is opened once per run rather than once per bracket.
//
// The operations take text fragments (table, column, key and value texts), but nothing is
// pasted into SQL: values are bound as statement parameters and every table and column name
// is checked against the open database's own schema before it is used, because once the
// file is on disk it is input like any other.
//
// Crash safety: every bracket is one transaction (begun by openMySqlite, committed by
// closeMySqlite), in SQLite's rollback-journal mode with synchronous=FULL. A process killed at
// any moment leaves the file as of the last closed bracket; the journal left behind is rolled
// back by the next open. Nothing is written outside a bracket.
//
// When the file cannot be written (the data folder cannot be made or is read-only, the file
// is read-only or a folder), the game plays on from a copy in memory of what the file holds,
// and says so once; a commit that fails (a full disk) is rolled back, so what was saved before
// stays as it was.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class MySqilteObjec {
public:
    static constexpr const char* kFileName = "jump.mqa";

    // The two log lines of a failed operation; the second takes SQLite's message.
    struct Failure {
        const char* first;
        const char* second;
    };

    // Builds the object and runs the first-run creation.
    static std::unique_ptr<MySqilteObjec> create();
    // Sets up SQLite for the save, once, before the process opens its first connection and
    // before any other thread uses SQLite (the start of main): no page cache set aside ahead.
    static void tuneLibrary();
    ~MySqilteObjec();
    MySqilteObjec(const MySqilteObjec&) = delete;
    MySqilteObjec& operator=(const MySqilteObjec&) = delete;

    // First-run creation of the three tables and their rows (one transaction), run at every
    // start so that a table or row that went missing is made again with its first-run values
    // (one log line per table). A save file that cannot be read is first moved aside and
    // replaced. Returns true.
    bool initInfo();

    // Opens writable path + fileName (created when absent) and begins the bracket's
    // transaction. False on failure.
    bool openMySqlite(const std::string& fileName);
    // Commits the bracket's changes and closes the connection.
    void closeMySqlite();
    bool isOpen() const { return db_ != nullptr; }

    // "create table <table>(<column list>)"; the column list is "name type, name type, ...".
    bool createTable(const std::string& table, const std::string& columnList);
    // "insert into <table> values(<value list>)"; the value list holds quoted texts or
    // numbers separated by commas, e.g. "'3','player3','lock','0'".
    bool insetDataToTable(const std::string& table, const std::string& valueList);

    // The column of the last row whose keyColumn matches keyValue with SQL "like" (ASCII
    // letters match in either case). Empty text when nothing matches or on error.
    std::string searchStringDataFromTable(const std::string& table, const std::string& column,
                                          const std::string& keyColumn, const std::string& keyValue);
    // The same text read as a decimal integer (its leading digits; 0 when there are none).
    int searchIntDataFromTable(const std::string& table, const std::string& column,
                               const std::string& keyColumn, const std::string& keyValue);
    float searchFloatDataFromTable(const std::string& table, const std::string& column,
                                   const std::string& keyColumn, const std::string& keyValue);

    // With a where column: sets column = value in the rows where whereColumn = whereValue.
    // Without (empty whereColumn): the key/value form, sets value = value where key = column.
    // A row of the first-run contents that has gone missing is written again (one log line)
    // instead of the change vanishing without a trace.
    bool setStringDataValue(const std::string& table, const std::string& column, const std::string& value,
                            const std::string& whereColumn, const std::string& whereValue);
    bool setIntDataValue(const std::string& table, const std::string& column, int value,
                         const std::string& whereColumn, const std::string& whereValue);
    bool setFloatDataValue(const std::string& table, const std::string& column, float value,
                           const std::string& whereColumn, const std::string& whereValue);

    // Runs `body` inside one transaction of the open connection: its writes are kept when it
    // returns true and the commit succeeds, and undone otherwise. For changes that must land
    // together (coins spent and the character they bought). False when nothing was kept.
    bool runInTransaction(const std::function<bool()>& body);
    // Runs `body`, which only reads, inside one read transaction of the open connection, so
    // its many statements take the file's lock once instead of once each (the hub reads about
    // 160 values at start). A file that cannot start one is read statement by statement.
    void runReading(const std::function<void()>& body);

    bool deleteTable(const std::string& table);
    // Deletes the rows where column = value.
    bool deleteData(const std::string& table, const std::string& column, const std::string& value);
    bool addColumn(const std::string& table, const std::string& column, const std::string& type);

    // SQLite result code of the most recent open or statement (0 on success).
    int getLastResult() const { return result_; }
    std::string getDatabasePath(const std::string& fileName) const;

    // False once changes are known not to reach the file (see the top of this header).
    bool canSave() const { return canSave_.load(); }
    // Why, as said on stderr; empty while saving works.
    std::string getSaveProblem() const;
    // Told once, on the thread that found it, each time saving stops working (the hub shows
    // a toast). Null removes it.
    static void setSaveProblemListener(std::function<void(const std::string& where)> listener);

    // Test hook: called after every row the first-run creation inserts, with the number of
    // rows inserted so far (a test ends the process there to play an interrupted first run).
    static void setFirstRunRowHookForTests(std::function<void(int)> hook);
    // Test hook: called after every statement that changed the file succeeded, before the
    // bracket is committed (the crash tests end the process there).
    static void setAfterWriteHookForTests(std::function<void()> hook);

private:
    MySqilteObjec() = default;

    // Logs the two failure lines, with SQLite's message or `message` when given.
    void logFailure(const Failure& what, const std::string& message = std::string()) const;
    // Prepares, binds the texts and steps the statement to its end. `rows` (when given)
    // receives the first column of every result row.
    bool run(const Failure& what, const std::string& sql, const std::vector<std::string>& params,
             std::vector<std::string>* rows = nullptr);
    sqlite3_stmt* cachedStatement(const std::string& sql);
    void dropStatements();
    // Closes a connection, with the statements prepared on it.
    void closeConnection(sqlite3* db);
    bool tableExists(const std::string& table);
    bool columnExists(const std::string& table, const std::string& column);
    // What the connection knows of the schema (checked names, tables, columns) no longer holds:
    // a statement changed it or may have rolled it back.
    void forgetSchema();
    // At the start of a bracket: what was learnt of the schema is kept while the connection is
    // the same and the file's schema has not changed since (SQLite's schema cookie).
    void checkSchemaKnowledge();
    // Checks a table (and its columns) before use; logs with `what` when one is missing.
    bool checkNames(const Failure& what, const std::string& table,
                    std::initializer_list<std::string> columns);

    // Start-up: a file SQLite cannot read or that fails its integrity check is renamed
    // "jump.mqa.damaged-<time>". Returns true when a usable file is in place (false when it is
    // missing, was moved aside, or holds no table at all). Checks through `db` when it is open
    // (a file moved aside has it closed and null).
    bool moveAsideIfDamaged(const std::string& path, sqlite3*& db);
    // Makes the tables and rows of the first-run contents that are missing; true when they are
    // all there afterwards.
    bool createFirstRunContents();
    // Empty when the save file can be written, else why not. When it can, `db` is left open on
    // it (created when absent).
    std::string whyUnwritable(const std::string& path, sqlite3*& db) const;
    // Plays on from a database in memory, seeded from the file when it can be read.
    void useMemoryCopy(const std::string& path);
    void beginBracket();
    void commitBracket();
    // Saving stopped working (said once) or works again.
    void noteSaveProblem(const std::string& reason);
    void noteSaved();
    // Inserts with the columns named: a table that has gained a column of its own still takes
    // the row (a plain "values(...)" would need a value for every column).
    bool insertNamed(const std::string& table, const std::vector<std::string>& columns,
                     const std::string& valueList);
    // Writes a first-run row of (table, column = value) again when it has gone missing.
    bool restoreMissingRow(const std::string& table, const std::string& column, const std::string& value);

    void dropParked();

    // The value of the last row (in the order a scan of the table meets them) of each key of
    // two columns of a table, by the key with its ASCII letters in lower case: what "like"
    // without wildcards finds. Rows whose key is an SQL null, which "like" never matches, are
    // left out.
    using KeyedValues = std::unordered_map<std::string, std::string>;
    // The pairs, read once per bracket; null (logged) when the read fails.
    const KeyedValues* columnPairs(const std::string& table, const std::string& column,
                                   const std::string& keyColumn);

    sqlite3* db_ = nullptr;
    sqlite3* memoryDb_ = nullptr;  // set while the file cannot be written
    // The open file's path and identity, and the connection kept between brackets.
    std::string dbPath_;
    dev_t dbDevice_ = 0;
    ino_t dbInode_ = 0;
    sqlite3* parked_ = nullptr;
    std::string parkedPath_;
    dev_t parkedDevice_ = 0;
    ino_t parkedInode_ = 0;
    int result_ = 0;
    int changesBefore_ = 0;  // the connection's change count when the bracket began
    std::atomic<bool> canSave_{true};
    // Prepared on statementsDb_, by text; kept with the connection from bracket to bracket.
    std::map<std::string, sqlite3_stmt*> statements_;
    sqlite3* statementsDb_ = nullptr;
    // What schemaDb_ knows of the schema as of the cookie schemaCookie_: the table and
    // (table, column) names checked, the main database's tables, and each table's columns by
    // the name they were asked for. Names compare as SQLite's nocase does.
    std::vector<std::string> checkedTables_;
    std::vector<std::pair<std::string, std::string>> checkedColumns_;
    std::optional<std::vector<std::string>> tableNames_;
    std::map<std::string, std::vector<std::string>> columnNames_;
    sqlite3* schemaDb_ = nullptr;
    long long schemaCookie_ = 0;
    bool schemaKept_ = false;  // false: nothing is kept past the bracket
    // By table, column and key column, this bracket.
    std::map<std::tuple<std::string, std::string, std::string>, KeyedValues, std::less<>> pairs_;
    mutable std::mutex problemMutex_;
    std::string saveProblem_;
};
