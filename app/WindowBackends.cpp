#include "WindowBackends.h"

#include <dlfcn.h>

#include <filesystem>

std::vector<std::string> windowLibraryCandidates(const std::string& executableDir) {
    if (executableDir.empty()) return {};
    const std::filesystem::path dir(executableDir);
    return {(dir / kWindowLibrary).string(),
            (dir / JUMPGAME_WINDOW_LIBRARY_DIR / kWindowLibrary).lexically_normal().string()};
}

const WindowBackends* loadWindowBackends(const std::string& executableDir, std::string& error) {
    using Entry = const WindowBackends* (*)(const char*);
    error.clear();
    const std::vector<std::string> candidates = windowLibraryCandidates(executableDir);
    if (candidates.empty())
        error = "the executable's folder is unknown, so " + std::string(kWindowLibrary) + " cannot be found";
    for (const std::string& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            error += (error.empty() ? "" : "; ") + path + ": no such file";
            continue;
        }
        // Bound now, so a library that does not fit this executable is said here, not at the
        // first call into it. Never unloaded: the window's libraries keep threads and handlers.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            error += (error.empty() ? "" : "; ") + std::string(why ? why : path + ": cannot be loaded");
            continue;
        }
        auto entry = reinterpret_cast<Entry>(dlsym(library, "jumpgame_window_backends"));
        const WindowBackends* backends = entry ? entry(JUMPGAME_VERSION) : nullptr;
        if (backends) return backends;
        error += (error.empty() ? "" : "; ") + path +
                 (entry ? ": built for another version of the game" : ": not the game's window library");
        dlclose(library);
    }
    return nullptr;
}
