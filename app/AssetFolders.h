// Where the game's assets are: the first folder, in a fixed order, that holds the asset
// manifest. A build tree splits its assets over two folders (generated and committed); an
// installed game has them in one.
#pragma once

#include <string>
#include <vector>

struct AssetSearch {
    std::string option;         // --assets DIR; empty when not given
    std::string environment;    // $JUMPGAME_ASSETS; empty when not set
    std::string executableDir;  // the folder of the running executable; empty when unknown
    // The build tree's folders: the first must hold the manifest, the others are searched after it.
    std::vector<std::string> buildTree;
};

struct AssetFolders {
    // The search paths of the folder that won, empty when none did.
    std::vector<std::string> searchPaths;
    // Every folder looked at, in order (for the message when none holds the manifest).
    std::vector<std::string> tried;
    // Why the search failed, for stderr; empty on success.
    std::string error;
    // Said on success when JUMPGAME_ASSETS was set but passed over.
    std::string warning;
    bool found() const { return !searchPaths.empty(); }
};

// The folder of the running executable, with a trailing '/'; empty when the system does not say.
std::string runningExecutableDir();

inline constexpr const char* kAssetManifest = "asset-manifest.txt";

// --assets wins or fails alone: a folder given on the command line that holds no manifest is
// an error, not a reason to look elsewhere. The others are tried in order: JUMPGAME_ASSETS,
// the executable's folder, ../share/jumpgame beside it, the build tree.
AssetFolders findAssetFolders(const AssetSearch& search);
