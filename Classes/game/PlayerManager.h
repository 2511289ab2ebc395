// Creates the level's players from the spawn points of the level file (group "player": "x",
// "y" and the size type in "type"), updates them once per frame, and turns the world's
// contacts into the players' contact operations.
//
// Contact classification: a fixture tagged "contactPlayerBottom" gives its player a bottom
// event whatever it touches (sensors and tagged fixtures included); a fixture tagged
// "contactPlayerTop" gives a head event only against an untagged fixture. Only players whose
// status is alive count as owners, so contacts of dying or gone players are ignored.
#pragma once

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "engine/core/Node.h"

class GamePlayer;

struct PLAYER_MANAGER_VIRTUE {
    int playerCount = 0;
    std::vector<eng::Vec2> positions;  // pixels
    std::vector<int> sizeTypes;        // one per position
};

class PlayerManager : public eng::Node {
public:
    // mode 1: the level (spawns from the hub's gameLayer map, bodies in its world); mode 0: the
    // cave level select, one player of size type 3 at `position` in `world`.
    static PlayerManager* create(int mode, const eng::Vec2& position, b2World* world = nullptr);
    bool init(int mode, const eng::Vec2& position, b2World* world);

    // The live players in spawn order; callers act only on those whose status is alive.
    const std::vector<GamePlayer*>& getPlayerVector() const { return players_; }
    const PLAYER_MANAGER_VIRTUE& getSpawnList() const { return spawns_; }
    int getWorldMode() const { return mode_; }
    // The equipped character as the save named it when the players were made (possibly empty:
    // none equipped); null while no player has been made.
    const std::string* getCharacterName() const { return characterRead_ ? &character_ : nullptr; }

    // Once per frame, before the world step.
    void playerManagerUpdate();

    // From the world's contact listener.
    void checkImpactForPlayerBegain(b2Contact* contact);
    void checkImpactForPlayerExit(b2Contact* contact);
    void checkImpactForPlayerStay(b2Contact* contact, const b2ContactImpulse* impulse);

    // A player leaves the list at the end of its destroy sequence.
    void removePlayer(GamePlayer* player);

private:
    enum class Phase { Begin, End, Stay };
    void classify(b2Contact* contact, Phase phase);
    GamePlayer* aliveOwnerOf(const b2Body* body) const;
    void initPlayerData();
    void initPlayerOnSelectPsass();
    void createPlayer(b2World* world);

    PLAYER_MANAGER_VIRTUE spawns_;
    std::vector<GamePlayer*> players_;  // also children of this node
    int mode_ = 1;
    eng::Vec2 basePosition_;
    std::string character_;
    bool characterRead_ = false;
};
