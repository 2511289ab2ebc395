// What the save file held after each frame that changed it, written for a program that kills
// the monkey's game at random moments (tests/crash/save_kill_harness): after the kill the file
// must hold the last state written here, or the one of the change then in flight.
//
// One record per change, flushed at once (a record written has reached the reader even when the
// process is killed right after):
//
//     save FRAME PHASE LENGTH FRONT\n
//     CONTENTS                         (LENGTH bytes)
//
// PHASE is "clock" for the stamina worker's writes (they land before the frame, while the
// monkey moves its clock) and "frame" for what the frame's input wrote; FRONT is what was in
// front when the frame began (MonkeyView::front()); CONTENTS is saveContents() of the file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// Every row of the three tables (playerVirtue, passData, keyAndValue, those that exist) in
// file order, each value quoted as SQL quotes it: one line per table. Empty without tables.
// `ok` (when given) is false when a read failed (the file locked, say): the text is not whole.
std::string saveContents(sqlite3* db, bool* ok = nullptr);

struct MonkeySaveRecord {
    unsigned frame = 0;
    std::string phase;
    std::string front;
    std::string contents;
};

// The whole records of `text` (a record cut off by a kill is left out).
std::vector<MonkeySaveRecord> parseMonkeySaveLog(const std::string& text);

class MonkeySaveLog {
public:
    MonkeySaveLog(std::string savePath, std::FILE* out);
    ~MonkeySaveLog();
    MonkeySaveLog(const MonkeySaveLog&) = delete;
    MonkeySaveLog& operator=(const MonkeySaveLog&) = delete;

    // Writes a record when the file holds other contents than at the last call. The caller
    // holds the lock the game's writers hold (a bracket in flight is not read half way).
    void note(unsigned frame, const char* phase, const std::string& front);

private:
    bool changed();

    std::string savePath_;
    std::FILE* out_;
    sqlite3* db_ = nullptr;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::optional<int64_t> dataVersion_;
    std::string last_;
};
