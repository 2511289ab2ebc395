#include "engine/io/SettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/JobQueue.h"
#include "engine/io/FileUtils.h"

namespace eng {

namespace {

// The file is plain text: a header naming the application, one "key=value" line per entry,
// and an end line. Every sound line is kept, whatever else the file holds: one damaged line
// must not cost the player every setting. A last line without its newline was cut short (its
// value may be missing digits), so it is not trusted.
std::string header() {
    return "# " + FileUtils::getApplicationName() + " settings 1";
}
constexpr const char* kFooter = "# end";
constexpr const char* kFileName = "settings.ini";
// Real files hold a few dozen short lines.
constexpr size_t kMaxFileBytes = size_t(1) << 20;

SettingsStore* g_store = nullptr;
std::mutex g_instanceMutex;

bool validKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (c == '=' || c == '\n' || c == '\r' || c == '#' || c == '\0') return false;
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

// Reads every sound line into values; returns the number of lines that were not.
size_t parse(const std::string& text, std::map<std::string, std::string>& values) {
    const std::string head = header();
    size_t damaged = 0;
    bool sawHeader = false, sawFooter = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t newline = text.find('\n', start);
        if (newline == std::string::npos) {  // cut short
            ++damaged;
            break;
        }
        std::string line = text.substr(start, newline - start);
        start = newline + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // edited on another system
        if (line == head) {
            sawHeader = true;
            continue;
        }
        if (line == kFooter) {
            sawFooter = true;
            continue;
        }
        if (line.empty()) continue;
        size_t eq = line.find('=');
        long v = 0;
        if (eq == std::string::npos || !validKey(line.substr(0, eq)) || !parseInt(line.substr(eq + 1), v)) {
            ++damaged;
            continue;
        }
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (!sawHeader || !sawFooter) ++damaged;
    return damaged;
}

}  // namespace

SettingsStore* SettingsStore::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_store) {
        g_store = new SettingsStore();
        // A run that ends without shutting the job queue down (an early return from main)
        // still gets its last change into the file.
        static const bool flushAtExit = [] {
            std::atexit([] {
                std::lock_guard<std::mutex> atExit(g_instanceMutex);
                if (g_store) g_store->flush();
            });
            return true;
        }();
        (void)flushAtExit;
    }
    return g_store;
}

void SettingsStore::destroyInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_store) g_store->flush();
    delete g_store;
    g_store = nullptr;
}

void SettingsStore::flush() {
    std::unique_lock<std::mutex> lock(writeMutex_);
    written_.wait(lock, [this] { return !writing_; });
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
    std::vector<uint8_t> bytes;
    if (!FileUtils::readFile(path, bytes, kMaxFileBytes)) {
        // Logged. The player's settings may still be in there: play on the defaults, and leave
        // the file alone rather than write the defaults over it.
        keepFile_ = true;
        return;
    }
    const size_t damaged = parse(std::string(bytes.begin(), bytes.end()), values_);
    if (damaged > 0)
        log("SettingsStore: %s is damaged; kept its %zu sound settings, the next change rewrites it",
            path.c_str(), values_.size());
}

void SettingsStore::saveLocked() {
    if (keepFile_) return;
    std::string text = std::string(header()) + "\n";
    for (const auto& [key, value] : values_) text += key + "=" + value + "\n";
    text += std::string(kFooter) + "\n";
    bool startWriter = false;
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        pending_ = PendingWrite{filePath(), std::move(text)};
        startWriter = !writing_;
        writing_ = true;
    }
    // Once the queue has shut down, the job runs here and now, which takes only writeMutex_.
    if (startWriter) JobQueue::getInstance()->post([this] { writePending(); });
}

void SettingsStore::writePending() {
    for (;;) {
        PendingWrite write;
        {
            std::lock_guard<std::mutex> lock(writeMutex_);
            if (!pending_) {
                writing_ = false;
                written_.notify_all();
                return;
            }
            write = std::move(*pending_);
            pending_.reset();
        }
        FileUtils::writeFileAtomically(write.path, write.text);
    }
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

void SettingsStore::setIntegersForKeys(const std::vector<std::pair<std::string, int>>& values) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    bool changed = false;
    for (const auto& [key, value] : values) {
        if (!validKey(key)) {
            log("SettingsStore: invalid key \"%s\"", key.c_str());
            continue;
        }
        std::string text = std::to_string(value);
        auto it = values_.find(key);
        if (it != values_.end() && it->second == text) continue;
        values_[key] = std::move(text);
        changed = true;
    }
    if (changed) saveLocked();
}

bool SettingsStore::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    return values_.count(key) != 0;
}

}  // namespace eng
