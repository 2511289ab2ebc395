// Finding nodes of a kind in a scene graph, for tests that reach a screen's parts through the
// scene the director runs.
#pragma once

#include "engine/core/Node.h"

namespace testenv {

// The first descendant of a given type (the root included), depth first.
template <class T>
T* findNode(eng::Node* root) {
    if (!root) return nullptr;
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
    for (eng::Node* child : root->getChildren())
        if (T* hit = findNode<T>(child)) return hit;
    return nullptr;
}

// How many nodes below `root` (the root included) are of a given type.
template <class T>
int countNodes(eng::Node* root) {
    if (!root) return 0;
    int n = dynamic_cast<T*>(root) ? 1 : 0;
    for (eng::Node* child : root->getChildren()) n += countNodes<T>(child);
    return n;
}

}  // namespace testenv
