/*
 * Finds the window library through the game module loader and returns the backends that its
 * exported entry point gives.
 */
#include "WindowBackends.h"

#include "GameModules.h"

std::vector<std::string> windowLibraryCandidates(const std::string& executableDir) {
    return gameModuleCandidates(executableDir, kWindowLibrary);
}

const WindowBackends* loadWindowBackends(const std::string& executableDir, std::string& error) {
    using Entry = const WindowBackends* (*)(const char*);
    // Stays null unless the entry point returns backends, so a refused library gives the caller
    // null.
    const WindowBackends* backends = nullptr;
    loadGameModule(
        executableDir, kWindowLibrary, "jumpgame_window_backends",
        [&backends](void* entry) -> const char* {
            backends = reinterpret_cast<Entry>(entry)(JUMPGAME_VERSION);
            return backends ? nullptr : "built for another version of the game";
        },
        error);
    return backends;
}
