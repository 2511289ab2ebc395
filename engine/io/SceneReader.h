// Scene files (".csb"): node trees made in a layout file and searched by name afterwards.
// The format is described in docs/scene-format.md.
//
// The reader knows only plain nodes ("Node"); every other node kind is built by a factory
// that the module owning the node class registers (render: "Sprite", "Text"; ui: "Button",
// "LoadingBar"), so the file format does not tie this module to the ones above it.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Types.h"

namespace eng {

class Node;

// One element of a scene file as a factory sees it: its attributes, and the checks that
// report the file's first problem. A factory that fails returns null after fail().
class SceneElement {
public:
    bool has(const char* attribute) const;
    std::string text(const char* attribute, const char* fallback = "") const;
    float number(const char* attribute, float fallback = 0.f) const;
    bool flag(const char* attribute, bool fallback = false) const;
    // "#rrggbb" or "#rrggbbaa"; false (and fail()) when the attribute is there but malformed,
    // true with `out` untouched when it is absent.
    bool color(const char* attribute, Color4B& out);

    // An asset the node needs, checked up front so the failure is reported here, once.
    bool requireFile(const char* attribute, std::string& out);
    // The same for an asset that may be left out (out is then empty).
    bool optionalFile(const char* attribute, std::string& out);
    // Records the problem (the first one wins) and returns false.
    bool fail(const std::string& what);

    SceneElement(const void* xml, std::string& error) : xml_(xml), error_(error) {}

private:
    const void* xml_;  // the XML element; the parser stays private to the reader
    std::string& error_;
};

using SceneNodeFactory = std::function<Node*(SceneElement&)>;

class SceneReader {
public:
    // Limits (docs/limits.md): files over 1 MiB and node trees deeper than this are refused.
    static constexpr int kMaxNestingDepth = 64;

    // The root of the tree (autoreleased). Null and one log line naming the file and the
    // problem when the file is missing, not well-formed, not a version-1 scene, holds a node
    // of an unknown type, names an image or font that cannot be loaded or is over a limit.
    static Node* createNodeWithFile(const std::string& filename);
    // The same for a document in memory; sourceName names it in the log line.
    static Node* createNodeWithString(const std::string& xml, const std::string& sourceName);

    // The first node of this name in depth-first order, the root included; null when none.
    static Node* findNodeByName(Node* root, const std::string& name);

    // Makes `type` buildable from scene files; a second registration replaces the first.
    // The factory returns an autoreleased node, or null after SceneElement::fail().
    static void registerNodeType(const std::string& type, SceneNodeFactory factory);
};

}  // namespace eng
