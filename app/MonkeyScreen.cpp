/*
 * Describes what the director's scenes show as a MonkeyView, without changing them. lookAtScreen
 * walks the running scene twice with one Scan, over every node for screens, levels and caves, then
 * over visible nodes for panels and notices; the waiting scene is walked once, only for its level
 * and cave. Host dialogs are added next and touch targets last, because a dialog or a panel found
 * earlier decides where targets are collected. The view holds raw pointers into the node trees.
 */
#include "MonkeyScreen.h"

#include "core/PanelSupport.h"
#include "economy/BodyPowerLayer.h"
#include "economy/MyBuyCoin_ShiPin.h"
#include "economy/OnlineGetCoin.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "game/GameScene.h"
#include "game/TeachLayer.h"
#include "host/DesktopHost.h"
#include "hud/GameFailed.h"
#include "hud/GameOverLayer.h"
#include "hud/GamePause.h"
#include "hud/GameUILayer.h"
#include "menu/ConfirmEnterPass.h"
#include "menu/LoadingLayer.h"
#include "menu/LotteryAward.h"
#include "menu/LotteryLayer.h"
#include "menu/MainMenu.h"
#include "menu/PlayerSelect.h"
#include "menu/PromptNotEnoughStar.h"
#include "menu/SelectPass/SelectPass.h"
#include "menu/SelectPass/SmallSelectPass.h"
#include "menu/SelectPassRotate.h"
#include "menu/ShanPingLayer.h"

namespace {

// dynamic_cast matches derived classes too, so the first test that fits decides the name. Null
// means that the node is no screen layer, and the walk then leaves its count alone.
const char* screenName(const eng::Node* node) {
    if (dynamic_cast<const ShanPingLayer*>(node)) return "splash";
    if (dynamic_cast<const LoadingLayer*>(node)) return "loading";
    if (dynamic_cast<const MainMenu*>(node)) return "main menu";
    if (dynamic_cast<const SelectPassRotate*>(node)) return "chapter wheel";
    if (dynamic_cast<const GameScene*>(node)) return "level";
    if (dynamic_cast<const SelectPass*>(node)) return "cave select";
    if (dynamic_cast<const SmallSelectPass*>(node)) return "cave levels";
    return nullptr;
}

// The modal panels: each takes every touch while it shows.
const char* panelName(const eng::Node* node) {
    if (dynamic_cast<const ConfirmEnterPass*>(node)) return "confirmation";
    if (dynamic_cast<const BodyPowerLayer*>(node)) return "stamina panel";
    if (dynamic_cast<const OnlineGetCoin*>(node)) return "online reward";
    if (dynamic_cast<const MyBuyCoin_ShiPin*>(node)) return "video coins";
    if (dynamic_cast<const PlayerSelect*>(node)) return "character selection";
    if (dynamic_cast<const LotteryLayer*>(node)) return "lottery";
    if (dynamic_cast<const LotteryAward*>(node)) return "lottery prize";
    if (dynamic_cast<const GameOverLayer*>(node)) return "win";
    if (dynamic_cast<const GameFailed*>(node)) return "fail";
    if (dynamic_cast<const GamePause*>(node)) return "pause";
    return nullptr;
}

// Writes straight into the caller's view, which must outlive it; the screen count and first name
// wait here until lookAtScreen copies them over.
struct Scan {
    MonkeyView& view;
    int screens = 0;
    const char* firstScreen = nullptr;

    // Every node, shown or not: screen layers and the level and cave layers.
    void layers(const eng::Node* node, bool waiting) {
        if (const char* name = screenName(node)) {
            // A waiting scene's screen is not in front yet. Counting it would make a running level
            // with the chapter wheel waiting look like two screens at once.
            if (!waiting) {
                ++screens;
                if (!firstScreen) firstScreen = name;
            }
        }
        if (auto* level = dynamic_cast<const GameScene*>(node))
            (waiting ? view.pendingLevel : view.level) = level;
        if (auto* cave = dynamic_cast<const SelectPass*>(node))
            (waiting ? view.pendingCave : view.cave) = cave;
        for (const eng::Node* child : node->getChildren()) layers(child, waiting);
    }

    // Shown nodes only: panels, the help card, notices.
    void shown(const eng::Node* node) {
        // A hidden node hides its whole subtree, so a panel that is itself visible under a hidden
        // parent is not listed.
        if (!node->isVisible()) return;
        if (const char* name = panelName(node)) {
            // Parents are visited before their children, so the innermost panel ends up last: a
            // stamina panel inside the confirmation gives "confirmation", "stamina panel". Both
            // vectors grow together, so one index fits both.
            view.panels.push_back(node);
            view.panelNames.emplace_back(name);
        }
        if (dynamic_cast<const TeachLayer*>(node)) view.helpCard = true;
        if (dynamic_cast<const PromptNotEnoughStar*>(node) || node->getName() == panel::kNotEnoughCoinsName)
            view.notice = true;
        for (const eng::Node* child : node->getChildren()) shown(child);
    }
};

// The middle of a node is on the screen (the wheel's buttons beyond its top arc are not).
bool onScreen(const eng::Node* node) {
    // The middle is taken in the node's own coordinates and then converted to world ones. An
    // unscaled button 100 wide with its left edge at x 1240 has its middle at 1290 and is refused,
    // although 40 units of it still show.
    const eng::Size size = node->getContentSize();
    const eng::Vec2 middle = node->convertToWorldSpace(eng::Vec2(size.width / 2.f, size.height / 2.f));
    return middle.x >= 0.f && middle.x < 1280.f && middle.y >= 0.f && middle.y < 720.f;
}

// The buttons and controls under `root` that a finger could use now.
void collectTargets(const eng::Node* root, std::vector<MonkeyTarget>& out) {
    if (!root->isVisible()) return;
    if (auto* button = dynamic_cast<const eng::ui::Button*>(root)) {
        // The walk goes on into the children even when the button itself is refused here.
        if (button->isEnabled() && button->isRunning() && onScreen(button))
            out.push_back({MonkeyTarget::Kind::Button, button, {}, 1});
    }
    if (auto* controls = dynamic_cast<const GameUILayer*>(root)) {
        // A control may be null or hidden. Three visible ones weigh 9 together against 1 for a
        // plain button, so they are aimed at far more often.
        for (const eng::Sprite* control :
             {controls->getLeftControl(), controls->getRightControl(), controls->getJumpControl()})
            if (control && control->isVisible()) out.push_back({MonkeyTarget::Kind::Control, control, {}, 3});
    }
    if (dynamic_cast<const MainMenu*>(root)) {
        // The whole title screen is a button: a tap anywhere opens the chapter wheel.
        out.push_back({MonkeyTarget::Kind::Point, nullptr, {640.f, 300.f}, 4});
    }
    for (const eng::Node* child : root->getChildren()) collectTargets(child, out);
}

}  // namespace

// Climbs from node to the root, so the cost is the depth of the tree. A null node or a null
// ancestor gives false.
bool isSelfOrAncestor(const eng::Node* ancestor, const eng::Node* node) {
    for (; node; node = node->getParent())
        if (node == ancestor) return true;
    return false;
}

// The last entry of each list is the frontmost. With both host dialogs up the answer is "video",
// as lookAtScreen adds it after the exit dialog. A rising notice is not considered.
std::string MonkeyView::front() const {
    if (!hostDialogs.empty()) return hostDialogs.back();
    if (!panelNames.empty()) return panelNames.back();
    if (helpCard) return "help card";
    return screen;
}

MonkeyView lookAtScreen() {
    MonkeyView view;
    eng::Director* director = eng::Director::getInstance();
    eng::Scene* running = director->getRunningScene();
    Scan scan{view};
    if (running) {
        scan.layers(running, false);
        scan.shown(running);
    }
    if (eng::Scene* waiting = director->getNextScene()) scan.layers(waiting, true);
    view.screenLayers = scan.screens;
    // A running scene without a known screen layer is taken for a transition.
    view.screen = scan.firstScreen ? scan.firstScreen : (running ? "fade" : "none");

    if (DesktopHost::shown(DesktopHost::kExitDialogName)) {
        view.hostDialogs.emplace_back("exit dialog");
        view.targets.push_back(
            {MonkeyTarget::Kind::Point, nullptr, {DesktopHost::kYesX, DesktopHost::kDialogButtonY}});
        view.targets.push_back(
            {MonkeyTarget::Kind::Point, nullptr, {DesktopHost::kNoX, DesktopHost::kDialogButtonY}});
    }
    if (DesktopHost::shown(DesktopHost::kVideoName)) {
        view.hostDialogs.emplace_back("video");
        view.targets.push_back(
            {MonkeyTarget::Kind::Point, nullptr, {DesktopHost::kVideoCloseX, DesktopHost::kVideoCloseY}});
    }
    // A host dialog takes every touch; below it, the innermost panel does.
    if (view.hostDialogs.empty() && running)
        collectTargets(view.panels.empty() ? running : view.panels.back(), view.targets);
    return view;
}
