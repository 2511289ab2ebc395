// Persistent key/value settings: integers and booleans by key, absent keys read as 0 / false.
// Kept in "settings.ini" in the config directory (FileUtils::getConfigPath); every change rewrites
// the file atomically. The rewrite runs on the job queue, so a caller never waits for the disk
// (each rewrite syncs twice, which took up to 20 ms a time: a dropped frame every second for the
// menus' countdown); writes asked for while one is on its way are folded into the next, and
// flush() or destroyInstance() waits for the last to land.
// A damaged file is logged and read as empty; the next write replaces it. Thread-safe.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class SettingsStore {
public:
    static SettingsStore* getInstance();
    // Waits for the file to be written, then forgets the loaded values (the next access reads
    // the file again); at exit, for tests and for a change of the writable directory.
    static void destroyInstance();

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    // Several keys in one rewrite of the file: all of them land or (a crash in between) none,
    // and the file is written once, not once a key. A key that is no key is logged and left
    // out; nothing is written when no value changes.
    void setIntegersForKeys(const std::vector<std::pair<std::string, int>>& values);
    bool hasKey(const std::string& key);

    std::string filePath() const;
    // Returns once every change made so far is in the file. Not from a job of the job queue.
    void flush();

private:
    SettingsStore() = default;
    void loadLocked();
    void saveLocked();
    // On the job queue: writes the newest text until none is waiting.
    void writePending();

    std::mutex mutex_;
    bool loaded_ = false;
    bool keepFile_ = false;  // the file exists but cannot be read: never written over
    std::map<std::string, std::string> values_;

    // The write on its way. Taken after mutex_ where both are held; the writer takes only this.
    struct PendingWrite {
        std::string path;
        std::string text;
    };
    std::mutex writeMutex_;
    std::condition_variable written_;
    std::optional<PendingWrite> pending_;
    bool writing_ = false;  // a writer job is queued or running
};

}  // namespace eng
