#include "MonkeySaveLog.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {

// The first column of the first row; `ok` turns false when the statement fails.
std::string firstText(sqlite3* db, const std::string& sql, bool* ok = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
    } else if (rc != SQLITE_DONE && ok) {
        *ok = false;
    }
    sqlite3_finalize(stmt);
    return out;
}

}  // namespace

std::string saveContents(sqlite3* db, bool* ok) {
    // Quoted, so that a number and the same digits as text are told apart.
    static const std::pair<const char*, const char*> kTables[] = {
        {"playerVirtue", "quote(id)||','||quote(name)||','||quote(status)||','||quote(price)"},
        {"passData", "quote(passNum)||','||quote(status)||','||quote(starNum)"},
        {"keyAndValue", "quote(key)||','||quote(value)"}};
    bool whole = true;
    std::string out;
    // One read transaction, so the three tables are of one commit.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (const auto& [table, columns] : kTables) {
        const std::string exists =
            std::string("select count(*) from sqlite_master where type = 'table' and name = '") + table + "'";
        if (firstText(db, exists, &whole) != "1") continue;
        const std::string rows = std::string("select group_concat(r, ';') from (select ") + columns +
                                 " as r from " + table + " order by rowid)";
        out += std::string(table) + ":" + firstText(db, rows, &whole) + "\n";
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    if (ok) *ok = whole;
    return out;
}

std::vector<MonkeySaveRecord> parseMonkeySaveLog(const std::string& text) {
    std::vector<MonkeySaveRecord> records;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        if (end == std::string::npos) break;
        const std::string header = text.substr(pos, end - pos);
        unsigned frame = 0;
        char phase[16] = {};
        size_t length = 0;
        int used = 0;
        if (std::sscanf(header.c_str(), "save %u %15s %zu %n", &frame, phase, &length, &used) != 3 ||
            used == 0)
            break;
        const size_t body = end + 1;
        if (body + length > text.size()) break;  // cut off by the kill
        records.push_back({frame, phase, header.substr(size_t(used)), text.substr(body, length)});
        pos = body + length;
    }
    return records;
}

MonkeySaveLog::MonkeySaveLog(std::string savePath, std::FILE* out)
    : savePath_(std::move(savePath)), out_(out) {}

MonkeySaveLog::~MonkeySaveLog() {
    sqlite3_close(db_);
}

// A file made anew (moved aside as damaged) is opened anew; otherwise SQLite's data version
// says whether another connection committed since the last look.
bool MonkeySaveLog::changed() {
    struct stat st {};
    if (::stat(savePath_.c_str(), &st) != 0) {
        sqlite3_close(db_);
        db_ = nullptr;
        dataVersion_.reset();
        return !last_.empty();
    }
    if (db_ && (st.st_dev != device_ || st.st_ino != inode_)) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    if (!db_) {
        dataVersion_.reset();
        if (sqlite3_open_v2(savePath_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return false;
        }
        device_ = st.st_dev;
        inode_ = st.st_ino;
        // Another program may hold the file for a moment.
        sqlite3_busy_timeout(db_, 2000);
    }
    const std::string version = firstText(db_, "pragma data_version");
    const int64_t now = std::strtoll(version.c_str(), nullptr, 10);
    const bool changed = version.empty() || !dataVersion_ || now != *dataVersion_;
    dataVersion_ = now;
    return changed;
}

void MonkeySaveLog::note(unsigned frame, const char* phase, const std::string& front) {
    if (!out_ || !changed()) return;
    bool whole = true;
    std::string now = db_ ? saveContents(db_, &whole) : std::string();
    if (!whole) {
        dataVersion_.reset();  // read again at the next call
        return;
    }
    if (now == last_) return;
    last_ = std::move(now);
    std::fprintf(out_, "save %u %s %zu %s\n", frame, phase, last_.size(), front.c_str());
    std::fwrite(last_.data(), 1, last_.size(), out_);
    std::fflush(out_);
}
