// The fixed table of the 27 characters' names and one-line descriptions, by character id:
// entry 2·id is the name, entry 2·id + 1 the description. The character selection, the top bar
// and the lottery show them.
#pragma once

#include <string>

class PlayerInfo {
public:
    static constexpr int kCharacterCount = 27;
    static constexpr int kEntryCount = 2 * kCharacterCount;

    // Entry i of the table; empty text outside it.
    static std::string entry(int i);
    // The name and the description of a character; empty text for an id outside 0..26.
    static std::string name(int id);
    static std::string description(int id);
};
