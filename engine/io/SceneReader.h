// Scene files (".csb"): node trees made in a layout file and searched by name afterwards.
// The format is described in docs/scene-format.md.
#pragma once

#include <string>

namespace eng {

class Node;

class SceneReader {
public:
    // The root of the tree (autoreleased). Null and one log line naming the file and the
    // problem when the file is missing, not well-formed, not a version-1 scene, holds a node
    // of an unknown type or names an image or font that cannot be loaded.
    static Node* createNodeWithFile(const std::string& filename);
    // The same for a document in memory; sourceName names it in the log line.
    static Node* createNodeWithString(const std::string& xml, const std::string& sourceName);

    // The first node of this name in depth-first order, the root included; null when none.
    static Node* findNodeByName(Node* root, const std::string& name);
};

}  // namespace eng
