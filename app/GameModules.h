// The libraries of the game the executable loads at run time, only when a run needs them (the
// window's backends, the headless text layout): a run that does not need one maps none of
// its libraries. Each is looked for from the executable's folder: beside it (the build tree),
// then the installed tree's library folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

std::vector<std::string> gameModuleCandidates(const std::string& executableDir, const std::string& fileName);

// Loads `fileName` from the first candidate that has it and whose `entryName` symbol `take`
// accepts; the library stays loaded for the rest of the run. `take` gets the symbol's address
// and returns null when it accepts it, else why not ("built for another version of the game").
// False, with `error` naming each file tried and why it did not do, when none does.
bool loadGameModule(const std::string& executableDir, const std::string& fileName, const char* entryName,
                    const std::function<const char*(void* entry)>& take, std::string& error);
