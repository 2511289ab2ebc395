// XML property lists (the format of particle effect files) read into a Value tree:
// <dict> -> map, <array> -> vector, <integer> -> int, <real> -> float, <string>/<date>/<data>
// -> text (data stays base64 text), <true/>/<false/> -> bool.
#pragma once

#include <string>

#include "engine/io/Value.h"

namespace eng {

class PropertyList {
public:
    // The root dictionary of the file (found through the search paths). False, an empty map
    // and one log line when the file is missing, is not well-formed or has no <dict> root.
    static bool readFile(const std::string& filename, ValueMap& out);
    // Same for a document in memory; sourceName only names it in the log line.
    static bool readString(const std::string& xml, ValueMap& out, const std::string& sourceName);
};

}  // namespace eng
