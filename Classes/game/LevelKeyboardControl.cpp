/*
 * Turns arrow key events into the control calls of GamePlayer. The listener set up in init() sends
 * presses and releases to onKey(), which applies each one to every live, unpaused player of the
 * manager. Nothing moves here: the calls only change the players' control state.
 */
#include "game/LevelKeyboardControl.h"

#include <vector>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "game/GamePlayer.h"
#include "game/PlayerManager.h"

LevelKeyboardControl* LevelKeyboardControl::create(PlayerManager* players) {
    return eng::createObject<LevelKeyboardControl>(players);
}

bool LevelKeyboardControl::init(PlayerManager* players) {
    if (!Node::init()) return false;
    players_ = players;
    auto* listener = eng::EventListenerKeyboard::create();
    listener->onKeyPressed = [this](eng::KeyCode key, eng::Event*) { onKey(key, true); };
    listener->onKeyReleased = [this](eng::KeyCode key, eng::Event*) { onKey(key, false); };
    // The lambdas capture this node, so the listener is tied to it and must not be called once the
    // node is gone.
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                               this);
    return true;
}

void LevelKeyboardControl::onKey(eng::KeyCode key, bool pressed) {
    if (!players_) return;
    // Other keys leave before the player list is copied.
    if (key != eng::KeyCode::LEFT_ARROW && key != eng::KeyCode::RIGHT_ARROW && key != eng::KeyCode::UP_ARROW)
        return;
    // A copy: nothing here removes players, but the list belongs to the manager.
    const std::vector<GamePlayer*> players = players_->getPlayerVector();
    for (GamePlayer* player : players) {
        // Checked per player, so one that is dying or paused is passed over while the others still
        // respond. PLAYER_DYING counts as not alive.
        if (player->getStatus() != PLAYER_ALIVE || player->isPaused()) continue;
        switch (key) {
            case eng::KeyCode::LEFT_ARROW:
                if (pressed)
                    player->pressLeft();
                else
                    player->releaseHorizontal();
                break;
            case eng::KeyCode::RIGHT_ARROW:
                if (pressed)
                    player->pressRight();
                else
                    player->releaseHorizontal();
                break;
            case eng::KeyCode::UP_ARROW:
                // Stores whether the key is down instead of starting a jump: true from the press,
                // false again at the release.
                player->setPlayerJumpStatus(pressed);
                break;
            default:
                break;
        }
    }
}
