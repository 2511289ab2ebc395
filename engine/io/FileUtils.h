// File access: search paths for read-only assets (the build's asset folder first) and the
// writable directory for saves, settings and logs.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // Absolute names are returned unchanged when the file exists. A name that is found in no
    // search path gives an empty string and one log line. Where a name was found is kept until
    // the search paths change (the asset folders are not changed while the game runs).
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;

    // What a reader takes in at most unless it names its own limit (docs/limits.md): enough
    // for the largest font, small enough that a wild file cannot exhaust memory.
    static constexpr size_t kDefaultMaxFileBytes = size_t(64) << 20;

    // Empty (and one log line) when the file is missing, is not a regular file (a folder, a
    // device), cannot be read or is larger than maxBytes.
    std::vector<uint8_t> getDataFromFile(const std::string& filename,
                                         size_t maxBytes = kDefaultMaxFileBytes) const;
    std::string getStringFromFile(const std::string& filename, size_t maxBytes = kDefaultMaxFileBytes) const;
    // The same, telling a failure (false, logged) from an empty file (true, empty text).
    bool getContents(const std::string& filename, std::string& out,
                     size_t maxBytes = kDefaultMaxFileBytes) const;
    // The same for a path taken as it is, without the search paths (worker threads, files of
    // the writable directory). False and one log line naming the path on failure.
    // `firstBytes` reads no more than the file's start (a picture's header), after the same
    // checks of the whole file.
    static bool readFile(const std::string& path, std::vector<uint8_t>& out,
                         size_t maxBytes = kDefaultMaxFileBytes, size_t firstBytes = SIZE_MAX);

    // Always ends with '/'. Created when set.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);
    // The XDG data directory of the application: $XDG_DATA_HOME/<name> or
    // ~/.local/share/<name>, with the name given to setApplicationName().
    static std::string defaultWritablePath();

    // The application's name as its files show it (data directory, file headers). Set once
    // by the application before anything is written; "application" until then.
    static void setApplicationName(const std::string& name);
    static std::string getApplicationName();

    // Where settings live. Always ends with '/'; the writable directory until one is set (and
    // again after an empty one is set). Created when set; false (and one log line) when it
    // cannot be.
    std::string getConfigPath() const;
    bool setConfigPath(const std::string& dir);
    // The XDG config directory of the application: $XDG_CONFIG_HOME/<name> or
    // ~/.config/<name>, with the name given to setApplicationName().
    static std::string defaultConfigPath();

    // Writes through a temporary file and a rename, so readers see the old or the new
    // contents, never a torn file. False (and one log line) on failure.
    static bool writeFileAtomically(const std::string& path, const std::string& contents);
    static bool createDirectories(const std::string& dir);

private:
    FileUtils();
    // Full path of an existing file or "", without logging.
    std::string resolve(const std::string& filename) const;
    void forgetFound();
    std::vector<std::string> searchPaths_;
    // Where each name was found in the search paths: the asset folders do not change while the
    // game runs, and a level looks up hundreds of files (its frames, sounds, scene files), each
    // a file-system lookup per folder. Names not found are looked for again every time (a file
    // may yet appear); a change of the search paths forgets everything.
    mutable std::mutex foundMutex_;
    mutable std::unordered_map<std::string, std::string> found_;
    // Workers (the save database, settings) ask for the writable path too.
    mutable std::mutex writableMutex_;
    mutable std::string writablePath_;
    std::string configPath_;  // guarded by writableMutex_
};

}  // namespace eng
