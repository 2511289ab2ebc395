// The pictures of a level, known from its level file and the save database before its scene is
// built: what the scene shows from the start (the chapter's background and tileset, each object
// the file places, the players, the control layer, the help card of the first levels) and what
// its effects show later (smoke, sparks, a carried key).
//
// Whoever is about to start a level asks for them ahead (the confirmation panel, the win screen,
// the start itself), so that the job queue decodes them while the player still looks at the
// screen before. The scene's build then finds them in the texture cache; a picture still being
// decoded is waited for and one not started yet is decoded on the spot, each once.
#pragma once

#include <string>
#include <vector>

class LevelPictures {
public:
    // Image files, each once, in the order the scene's build asks for them. Empty when the
    // level has no level file (nothing logged; a file that cannot be parsed is logged once).
    // `equipped`: the equipped character's name when the caller already has it from the save
    // (a level being played); null reads it from the save.
    static std::vector<std::string> forLevel(int levelNumber, const std::string* equipped = nullptr);

    // Asks the texture cache for the level's pictures that are not cached yet, asynchronously;
    // nothing waits for them. Headless runs that read only the sizes of pictures skip this:
    // there a header is read at once when the build asks for it.
    static void prefetch(int levelNumber, const std::string* equipped = nullptr);
};
