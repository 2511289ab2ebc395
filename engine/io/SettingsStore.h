// Persistent key/value settings: integers and booleans by key, absent keys read as 0 / false.
// Kept in "settings.ini" in the config directory (FileUtils::getConfigPath); every change rewrites
// the file atomically.
// A damaged file is logged and read as empty; the next write replaces it. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class SettingsStore {
public:
    static SettingsStore* getInstance();
    // Forgets the loaded values (the next access reads the file again); for tests and for a
    // change of the writable directory.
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

private:
    SettingsStore() = default;
    void loadLocked();
    void saveLocked();

    std::mutex mutex_;
    bool loaded_ = false;
    bool keepFile_ = false;  // the file exists but cannot be read: never written over
    std::map<std::string, std::string> values_;
};

}  // namespace eng
