/*
 * Settles where data and settings live, makes those folders and hands them to `FileUtils`. The
 * data folder is required; a settings folder that cannot be used, or that the old settings cannot
 * be moved to, falls back to it. The order matters: the data folder must be ready before the log
 * is placed in it, the log must be set before the settings steps that report to it, and the paths
 * are handed over once the fallback is decided.
 */
#include "DesktopFolders.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFile = "settings.ini";

// Lets a file name be appended directly; an empty name stays empty instead of becoming the root.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Empty when the folder exists (or was made) and can be written, else why not.
std::string prepare(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The folder's presence decides, and `ec` merely supplies the reason.
    if (!fs::is_directory(dir)) return ec ? ec.message() : std::string("not a folder");
    // Creating a file in a folder takes both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

}  // namespace

// False means that the settings still have to be read from `from`; having nothing to move counts
// as success.
bool moveOldSettings(const std::string& from, const std::string& to) {
    const fs::path oldFile = fs::path(from) / kSettingsFile, newFile = fs::path(to) / kSettingsFile;
    std::error_code ec;
    if (fs::equivalent(from, to, ec)) return true;
    if (!fs::exists(oldFile, ec)) return true;
    // Must come before the rename, which on POSIX would replace the newer file.
    if (fs::exists(newFile, ec)) return true;  // moved before; the old one is not ours to drop
    fs::rename(oldFile, newFile, ec);
    if (!ec) {
        eng::log("Settings: moved %s to %s", oldFile.c_str(), newFile.c_str());
        return true;
    }
    // A rename cannot cross file systems; that one error goes on to the copy below.
    if (ec != std::errc::cross_device_link) {
        eng::log("Settings: cannot move %s to %s (%s); reading them where they are", oldFile.c_str(),
                 newFile.c_str(), ec.message().c_str());
        return false;
    }
    // Another file system: copy through the atomic writer, then drop the old file.
    std::ifstream in(oldFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || !eng::FileUtils::writeFileAtomically(newFile.string(), text.str())) {
        eng::log("Settings: cannot copy %s to %s; reading them where they are", oldFile.c_str(),
                 newFile.c_str());
        return false;
    }
    // Dropped after the copy has been written, so a failed copy leaves the old settings in place.
    fs::remove(oldFile, ec);
    eng::log("Settings: moved %s to %s", oldFile.c_str(), newFile.c_str());
    return true;
}

bool setUpDesktopFolders(const std::string& dataDirOption, DesktopFolders& out, std::string& error) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    if (!dataDirOption.empty()) {
        // With one folder for both, the settings step below is skipped.
        out.data = out.config = withSlash(fs::absolute(dataDirOption).lexically_normal().string());
    } else {
        out.data = withSlash(eng::FileUtils::defaultWritablePath());
        out.config = withSlash(eng::FileUtils::defaultConfigPath());
    }
    if (std::string why = prepare(out.data); !why.empty()) {
        error =
            "cannot use the data folder " + out.data + " (" + why + "): the game could save nothing there";
        return false;
    }
    eng::setLogFile(out.data + "jumpgame.log");
    if (out.config != out.data) {
        if (std::string why = prepare(out.config); !why.empty()) {
            eng::log("Settings: cannot use the settings folder %s (%s); keeping the settings in %s",
                     out.config.c_str(), why.c_str(), out.data.c_str());
            out.config = out.data;
        } else if (!moveOldSettings(out.data, out.config)) {
            out.config = out.data;
        }
    }
    files->setWritablePath(out.data);
    files->setConfigPath(out.config);
    return true;
}
