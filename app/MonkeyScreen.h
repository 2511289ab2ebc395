// What the monkey sees of the game after a frame: which screen runs, which modal panels lie on
// it, and the places on screen worth touching (the buttons and on-screen controls of the
// topmost panel, or of the screen when no panel is open).
#pragma once

#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace eng {
class Node;
class Scene;
}  // namespace eng

class GameScene;
class SelectPass;

struct MonkeyTarget {
    enum class Kind {
        Button,   // a tap: a button acts when the touch ends on it
        Control,  // held: the walking and jumping controls of a level and of the cave select
        Point,    // a fixed place of the host's dialogs (drawn, not a node of its own)
    };
    Kind kind = Kind::Button;
    const eng::Node* node = nullptr;  // Button and Control; valid only until the next frame
    eng::Vec2 point;                  // Point
    int weight = 1;                   // how often it is aimed at, against the others
};

struct MonkeyView {
    // The screen by its layer ("splash", "loading", "main menu", "chapter wheel", "level",
    // "cave select", "cave levels"), "fade" during a transition, "none" without a scene.
    std::string screen;
    // Screen layers in the running scene (one at most, but during a transition none).
    int screenLayers = 0;
    // The visible modal panels, outermost first, with their names.
    std::vector<const eng::Node*> panels;
    std::vector<std::string> panelNames;
    // The host's dialogs shown above every scene: "exit dialog", "video".
    std::vector<std::string> hostDialogs;
    // The help card of the first levels, shown.
    bool helpCard = false;
    // A not-enough-stars or not-enough-coins notice is rising.
    bool notice = false;
    // The level scenes of the running and of the waiting scene, and the cave select.
    const GameScene* level = nullptr;
    const GameScene* pendingLevel = nullptr;
    const SelectPass* cave = nullptr;
    const SelectPass* pendingCave = nullptr;
    std::vector<MonkeyTarget> targets;

    // What is in front: a host dialog, else the innermost panel, else the help card, else the
    // screen.
    std::string front() const;
};

// Looks at the director's running scene, its waiting scene and the overlay.
MonkeyView lookAtScreen();

// True when `ancestor` is `node` or lies on its way up to the root.
bool isSelfOrAncestor(const eng::Node* ancestor, const eng::Node* node);
