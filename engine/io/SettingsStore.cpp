#include "engine/io/SettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace eng {

namespace {

// The file is plain text: a header naming the application, one "key=value" line per entry,
// and an end line. A file without both markers was cut short (or is not ours), so it is not
// trusted at all.
std::string header() {
    return "# " + FileUtils::getApplicationName() + " settings 1";
}
constexpr const char* kFooter = "# end";
constexpr const char* kFileName = "settings.ini";

SettingsStore* g_store = nullptr;
std::mutex g_instanceMutex;

bool validKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (c == '=' || c == '\n' || c == '\r' || c == '#') return false;
    return true;
}

bool parseInt(const std::string& text, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = v;
    return true;
}

// Parses the whole file; false when anything in it is off.
bool parse(const std::string& text, std::map<std::string, std::string>& values) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != header()) return false;
    bool ended = false;
    while (std::getline(in, line)) {
        if (ended) {
            if (!line.empty()) return false;
            continue;
        }
        if (line == kFooter) {
            ended = true;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        long v = 0;
        if (!validKey(key) || !parseInt(value, v)) return false;
        values[key] = value;
    }
    return ended;
}

}  // namespace

SettingsStore* SettingsStore::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_store) g_store = new SettingsStore();
    return g_store;
}

void SettingsStore::destroyInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_store;
    g_store = nullptr;
}

std::string SettingsStore::filePath() const {
    return FileUtils::getInstance()->getConfigPath() + kFileName;
}

void SettingsStore::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    values_.clear();
    std::string path = filePath();
    std::error_code missing;
    if (!std::filesystem::exists(path, missing) && !missing) return;  // first run: no settings yet
    errno = 0;
    std::ifstream in;
    if (std::filesystem::is_directory(path, missing))
        errno = EISDIR;
    else
        in.open(path, std::ios::binary);
    if (!in.is_open()) {
        // The player's settings are still in there: play on the defaults, and leave the file
        // alone rather than write the defaults over it.
        log("SettingsStore: cannot read %s (%s); using the default settings and leaving the file as it is",
            path.c_str(), errno ? std::strerror(errno) : "not readable");
        keepFile_ = true;
        return;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::map<std::string, std::string> parsed;
    if (!parse(buffer.str(), parsed)) {
        log("SettingsStore: %s is damaged; starting from empty settings", path.c_str());
        return;
    }
    values_ = std::move(parsed);
}

void SettingsStore::saveLocked() {
    if (keepFile_) return;
    std::string text = std::string(header()) + "\n";
    for (const auto& [key, value] : values_) text += key + "=" + value + "\n";
    text += std::string(kFooter) + "\n";
    FileUtils::writeFileAtomically(filePath(), text);
}

bool SettingsStore::getBoolForKey(const std::string& key, bool defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    long v = 0;
    return parseInt(it->second, v) ? v != 0 : defaultValue;
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    long v = 0;
    return parseInt(it->second, v) ? static_cast<int>(v) : defaultValue;
}

void SettingsStore::setBoolForKey(const std::string& key, bool value) {
    setIntegerForKey(key, value ? 1 : 0);
}

void SettingsStore::setIntegerForKey(const std::string& key, int value) {
    if (!validKey(key)) {
        log("SettingsStore: invalid key \"%s\"", key.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    std::string text = std::to_string(value);
    auto it = values_.find(key);
    if (it != values_.end() && it->second == text) return;
    values_[key] = text;
    saveLocked();
}

bool SettingsStore::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    return values_.count(key) != 0;
}

}  // namespace eng
