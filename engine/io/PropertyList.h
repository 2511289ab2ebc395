// XML property lists (the format of particle effect files) read into a Value tree:
// <dict> -> map, <array> -> vector, <integer> -> int, <real> -> float, <string>/<date>/<data>
// -> text (data stays base64 text), <true/>/<false/> -> bool.
#pragma once

#include <string>

#include "engine/io/Value.h"

namespace eng {

class PropertyList {
public:
    // Limits (docs/limits.md): a document nesting dicts and arrays deeper than this is refused.
    static constexpr int kMaxNestingDepth = 64;

    // The root dictionary of the file (found through the search paths). False, an empty map
    // and one log line when the file is missing, larger than 1 MiB, is not well-formed, has no
    // <dict> root or nests too deep. Integers saturate at the int range; a real that is not
    // finite reads as 0 (with one log line).
    static bool readFile(const std::string& filename, ValueMap& out);
    // Same for a document in memory; sourceName only names it in the log line.
    static bool readString(const std::string& xml, ValueMap& out, const std::string& sourceName);
};

}  // namespace eng
