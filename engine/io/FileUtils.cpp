/*
 * Finds files by name along an ordered list of folders, reads them under a size limit, and looks
 * after the writable and config folders. Relative names go through resolve, which remembers what
 * it found until the search paths change, and the reading methods pass its answer on to readFile.
 * Saving bypasses the search paths: it fills a temporary file and renames it over the target. The
 * application name shapes the default folders, so it has to be set before the writable path is
 * first asked for.
 */
#include "engine/io/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/base/Log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {
FileUtils* g_fileUtils = nullptr;
std::mutex g_instanceMutex;

// Search folders are joined to names by plain concatenation, hence the slash. An empty string
// stays empty, which setConfigPath relies on to mean no folder.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// What std::filesystem::exists answers (stat follows links; any failure is "no"), without
// making a path of the name first: a level looks up some seventy files, and splitting each
// name into its parts cost more than the stat.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_fileUtils) g_fileUtils = new FileUtils();
    return g_fileUtils;
}

// Pointers from earlier getInstance calls dangle after this; the next call builds a fresh object
// without the old search paths.
void FileUtils::destroyInstance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_fileUtils;
    g_fileUtils = nullptr;
}

FileUtils::FileUtils() = default;

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    // Needed even though addSearchPath clears too: with an empty list it is not called at all, and
    // old hits would survive.
    forgetFound();
    for (const auto& p : paths) addSearchPath(p);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (path.empty()) return;
    std::string p = withSlash(path);
    // Compared with the slash added, so "res" and "res/" are one folder. A folder already listed
    // keeps its place, even when front is asked for.
    for (const auto& existing : searchPaths_)
        if (existing == p) return;
    if (front)
        searchPaths_.insert(searchPaths_.begin(), p);
    else
        searchPaths_.push_back(p);
    // A new folder in front may hold a file that was found further back before, so remembered hits
    // no longer count.
    forgetFound();
}

void FileUtils::forgetFound() {
    std::lock_guard<std::mutex> lock(foundMutex_);
    found_.clear();
}

// The first folder in order that has the name wins: with "a/" and "b/", and x.png just in the
// second, the answer is "b/x.png". Misses are not remembered, so a file created later is found on
// the next try. An absolute name skips both the folders and the memory.
std::string FileUtils::resolve(const std::string& filename) const {
    if (filename.empty()) return {};
    if (filename.front() == '/') return exists(filename) ? filename : std::string();
    {
        std::lock_guard<std::mutex> lock(foundMutex_);
        auto it = found_.find(filename);
        if (it != found_.end()) return it->second;
    }
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + filename;
        if (exists(candidate)) {
            std::lock_guard<std::mutex> lock(foundMutex_);
            // The lock is not held during the stat calls, so another thread may have stored this
            // name meanwhile; emplace then keeps that entry.
            found_.emplace(filename, candidate);
            return candidate;
        }
    }
    return {};
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    std::string path = resolve(filename);
    if (path.empty()) log("FileUtils: file not found: %s", filename.c_str());
    return path;
}

// Asks without logging a miss, unlike fullPathForFilename.
bool FileUtils::isFileExist(const std::string& filename) const {
    return !resolve(filename).empty();
}

// Returns an empty vector for a missing, refused or empty file alike; getContents tells these
// apart.
std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& filename, size_t maxBytes) const {
    std::string path = resolve(filename);
    if (path.empty()) {
        log("FileUtils: file not found: %s", filename.c_str());
        return {};
    }
    std::vector<uint8_t> data;
    readFile(path, data, maxBytes);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename, size_t maxBytes) const {
    std::vector<uint8_t> data = getDataFromFile(filename, maxBytes);
    return std::string(data.begin(), data.end());
}

// True with an empty out means the file itself is empty; on false, out is empty as well.
bool FileUtils::getContents(const std::string& filename, std::string& out, size_t maxBytes) const {
    out.clear();
    std::string path = resolve(filename);
    if (path.empty()) {
        log("FileUtils: file not found: %s", filename.c_str());
        return false;
    }
    std::vector<uint8_t> data;
    if (!readFile(path, data, maxBytes)) return false;
    out.assign(data.begin(), data.end());
    return true;
}

// maxBytes limits the size of the whole file, firstBytes just how much of it is returned. A
// 100-byte file with maxBytes 50 is refused even if firstBytes is 10; with maxBytes 200 it yields
// its first 10 bytes.
bool FileUtils::readFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
                         size_t firstBytes) {
    out.clear();
    // Non-blocking, so a FIFO in place of a file cannot hang the open; the flag does nothing
    // for the regular files that are read below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        log("FileUtils: cannot read %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        problem = "it is a folder, not a file";
    else if (!S_ISREG(st.st_mode))
        problem = "it is not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > maxBytes)
        problem = std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                  " a file of this kind may have";
    if (!problem.empty()) {
        log("FileUtils: cannot read %s: %s", path.c_str(), problem.c_str());
        ::close(fd);
        return false;
    }
    // The size is known, but the file may change while it is read: read until its end, at most
    // one byte past the limit, so a file that grew beyond it is refused too.
    out.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), firstBytes)));
    uint8_t chunk[65536];
    while (out.size() < firstBytes) {
        // The last request shrinks to fit: for firstBytes 70000, a full first chunk of 65536
        // leaves 4464 to ask for.
        ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, firstBytes - out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            log("FileUtils: error while reading %s: %s", path.c_str(), std::strerror(errno));
            ::close(fd);
            out.clear();
            return false;
        }
        // The end may come before the size seen by fstat if the file shrank; what was read still
        // counts as success.
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            log("FileUtils: cannot read %s: it grew past the %zu bytes a file of this kind may have",
                path.c_str(), maxBytes);
            ::close(fd);
            out.clear();
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

// The default is chosen and created on first use, under the lock, so threads arriving together
// settle on one path. Later changes of the application name do not move it.
std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(writableMutex_);
    if (writablePath_.empty()) {
        writablePath_ = withSlash(defaultWritablePath());
        createDirectories(writablePath_);
    }
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& dir) {
    // An empty dir returns to the default folder. The path is stored even if the folder could not
    // be created.
    std::string path = withSlash(dir.empty() ? defaultWritablePath() : dir);
    createDirectories(path);
    std::lock_guard<std::mutex> lock(writableMutex_);
    writablePath_ = path;
}

namespace {
std::mutex g_nameMutex;
std::string g_applicationName = "application";
}  // namespace

void FileUtils::setApplicationName(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_nameMutex);
    g_applicationName = name.empty() ? "application" : name;
}

std::string FileUtils::getApplicationName() {
    std::lock_guard<std::mutex> lock(g_nameMutex);
    return g_applicationName;
}

// XDG_DATA_HOME counts only when absolute. For the name "demo" and HOME "/home/u" the result is
// "/home/u/.local/share/demo/"; with neither variable usable it is "./demo-data/", relative to the
// working directory.
std::string FileUtils::defaultWritablePath() {
    const std::string name = getApplicationName();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return withSlash(xdg) + name + "/";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return withSlash(home) + ".local/share/" + name + "/";
    return "./" + name + "-data/";
}

std::string FileUtils::getConfigPath() const {
    {
        // This scope must end before getWritablePath, which locks the same non-recursive mutex and
        // would otherwise deadlock.
        std::lock_guard<std::mutex> lock(writableMutex_);
        if (!configPath_.empty()) return configPath_;
    }
    return getWritablePath();
}

// An empty dir clears the setting, so getConfigPath falls back to the writable path, and counts as
// success. A folder that cannot be created is stored all the same; only the result tells.
bool FileUtils::setConfigPath(const std::string& dir) {
    std::string path = withSlash(dir);
    bool made = path.empty() || createDirectories(path);
    std::lock_guard<std::mutex> lock(writableMutex_);
    configPath_ = path;
    return made;
}

std::string FileUtils::defaultConfigPath() {
    const std::string name = getApplicationName();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return withSlash(xdg) + name + "/";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return withSlash(home) + ".config/" + name + "/";
    return "./" + name + "-config/";
}

bool FileUtils::createDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An error is overlooked when the folder is there anyway.
    if (ec && !fs::is_directory(dir)) {
        log("FileUtils: cannot create directory %s: %s", dir.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

// The temporary file sits beside the target because rename replaces a file in one step only within
// a file system. A failed write leaves the old file as it was.
bool FileUtils::writeFileAtomically(const std::string& path, const std::string& contents) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("FileUtils: cannot write %s: %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            log("FileUtils: cannot write %s: %s", tmp.c_str(), std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        // write may take just part of the data: if 4 of 10 bytes went out, the next round starts
        // at the fifth with 6 left.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must be on disk before the rename makes it the file, or a crash could leave
    // an empty file under the real name.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        log("FileUtils: cannot flush %s: %s", tmp.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        log("FileUtils: cannot replace %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself last through a crash. It is best effort, as the
    // new contents are already in place. A path without a folder part syncs ".".
    std::string dir = fs::path(path).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace eng
