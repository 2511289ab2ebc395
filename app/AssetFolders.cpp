/*
 * Picks the asset folders by probing candidates for the manifest. `findAssetFolders()` normalizes
 * each candidate, notes it in `tried` and stops at the first whose leading folder holds the
 * manifest. The returned struct carries either search paths or an error text, and a failed file
 * query counts as "not here".
 */
#include "AssetFolders.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// An empty name is refused first: joined with the manifest name it would give a relative path and
// match in the working directory.
bool holdsManifest(const std::string& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_regular_file(fs::path(dir) / kAssetManifest, ec);
}

// Absolute and without "." or ".." parts, so the message and the search paths name the folder
// plainly whatever the working directory was.
std::string normal(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(dir, ec);
    if (ec) return dir;
    // `lexically_normal()` keeps a trailing slash, so "/a/b/" and "/a/b" would pass for two
    // folders in the duplicate test below. The root "/" keeps its slash.
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string listed(const std::vector<std::string>& dirs) {
    std::string text;
    for (const std::string& d : dirs) text += "\n  " + d;
    return text;
}

}  // namespace

AssetFolders findAssetFolders(const AssetSearch& search) {
    AssetFolders result;
    if (!search.option.empty()) {
        std::string dir = normal(search.option);
        result.tried.push_back(dir);
        if (holdsManifest(dir))
            result.searchPaths.push_back(dir);
        else
            result.error = "--assets " + search.option + ": " + dir + " holds no " + kAssetManifest +
                           " (it must be a game asset folder, such as the installed share/jumpgame)";
        return result;
    }

    // Each candidate is a list whose first folder must hold the manifest; the rest follow it into
    // the search paths unchecked.
    std::vector<std::vector<std::string>> candidates;
    if (!search.environment.empty()) candidates.push_back({search.environment});
    if (!search.executableDir.empty()) {
        candidates.push_back({search.executableDir});
        candidates.push_back({(fs::path(search.executableDir) / ".." / "share" / "jumpgame").string()});
    }
    if (!search.buildTree.empty()) candidates.push_back(search.buildTree);

    for (const std::vector<std::string>& folders : candidates) {
        std::string first = normal(folders.front());
        bool seen = false;
        // A folder reached by two routes, such as a variable that names the executable's folder,
        // is probed and listed once.
        for (const std::string& t : result.tried) seen |= t == first;
        if (seen) continue;
        result.tried.push_back(first);
        if (!holdsManifest(first)) continue;
        for (const std::string& f : folders) result.searchPaths.push_back(normal(f));
        // The variable's folder comes first when set, so a second entry in `tried` means that it
        // was passed over.
        if (!search.environment.empty() && result.tried.size() > 1)
            result.warning = "JUMPGAME_ASSETS=" + search.environment + " holds no " + kAssetManifest +
                             "; using the assets in " + first;
        return result;
    }
    result.error = std::string("no game assets found: none of these folders holds ") + kAssetManifest +
                   listed(result.tried) +
                   "\nInstall the game, run it from its build tree, or name the folder " +
                   "with --assets DIR or JUMPGAME_ASSETS.";
    return result;
}

std::string runningExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path().string() + "/";
}
