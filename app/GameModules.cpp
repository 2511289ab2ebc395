#include "GameModules.h"

#include <dlfcn.h>

#include <filesystem>

std::vector<std::string> gameModuleCandidates(const std::string& executableDir, const std::string& fileName) {
    if (executableDir.empty()) return {};
    const std::filesystem::path dir(executableDir);
    return {(dir / fileName).string(), (dir / JUMPGAME_MODULE_DIR / fileName).lexically_normal().string()};
}

bool loadGameModule(const std::string& executableDir, const std::string& fileName, const char* entryName,
                    const std::function<const char*(void* entry)>& take, std::string& error) {
    error.clear();
    const std::vector<std::string> candidates = gameModuleCandidates(executableDir, fileName);
    if (candidates.empty()) error = "the executable's folder is unknown, so " + fileName + " cannot be found";
    for (const std::string& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            error += (error.empty() ? "" : "; ") + path + ": no such file";
            continue;
        }
        // Bound now, so a library that does not fit this executable is said here, not at the
        // first call into it. Never unloaded: what it made (backends, their threads and
        // handlers) lives as long as the run.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            error += (error.empty() ? "" : "; ") + std::string(why ? why : path + ": cannot be loaded");
            continue;
        }
        void* entry = dlsym(library, entryName);
        const char* refused = entry ? take(entry) : "not the game's library";
        if (!refused) return true;
        error += (error.empty() ? "" : "; ") + path + ": " + refused;
        dlclose(library);
    }
    return false;
}
