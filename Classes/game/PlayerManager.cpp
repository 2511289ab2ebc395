/*
 * Gathers spawn data first, from the level map or as one fixed entry, and then builds the players
 * from it the same way in either mode. The resulting list serves both the frame update and the
 * contact handling. The three contact entry points differ only in the phase they pass to classify,
 * where fixture tags choose the kind of event and body ownership chooses the player. A player
 * taken off the list gets no more updates or contact events from here.
 */
#include "game/PlayerManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/io/TMXTiledMap.h"
#include "game/GameLayer.h"
#include "game/GamePhysics.h"
#include "game/GamePlayer.h"
#include "game/MapManager.h"

PlayerManager* PlayerManager::create(int mode, const eng::Vec2& position, b2World* world) {
    return eng::createObject<PlayerManager>(mode, position, world);
}

bool PlayerManager::init(int mode, const eng::Vec2& position, b2World* world) {
    if (!Node::init()) return false;
    // Both values must be stored before the calls below: the level select spawn reads
    // basePosition_, and createPlayer reads mode_.
    mode_ = mode;
    basePosition_ = position;
    if (mode == 0)
        initPlayerOnSelectPsass();
    else
        initPlayerData();
    // Runs even when no spawn was found; init then still succeeds with an empty player list.
    createPlayer(world);
    return true;
}

void PlayerManager::initPlayerOnSelectPsass() {
    spawns_.playerCount = 1;
    spawns_.positions = {basePosition_};
    spawns_.sizeTypes = {3};
}

void PlayerManager::initPlayerData() {
    GameLayer* layer = Global::getInstance()->gameLayer;
    // Each link may be null, and a gap anywhere ends in a null group. The log line below therefore
    // also appears when the layer or its map is not there yet, so both must be in place before a
    // mode 1 manager is created.
    MapManager* map = layer ? layer->getMapManager() : nullptr;
    eng::TMXTiledMap* tiled = map ? map->getTiledMapInfo() : nullptr;
    const eng::TMXObjectGroup* group = tiled ? tiled->getObjectGroup("player") : nullptr;
    if (!group) {
        eng::log("PlayerManager: the level has no \"player\" object group; no players");
        return;
    }
    PLAYER_MANAGER_VIRTUE spawns;
    for (const eng::ValueMap& object : group->getObjects()) {
        const int x = eng::valueForKey(object, "x").asInt();
        const int y = eng::valueForKey(object, "y").asInt();
        const std::string type = eng::valueForKey(object, "type").asString();
        spawns.positions.emplace_back(float(x), float(y));
        // strtol reads leading digits and never fails loudly: "3" and "3b" both give 3, while
        // empty text or text without a leading number gives 0.
        spawns.sizeTypes.push_back(int(std::strtol(type.c_str(), nullptr, 10)));
    }
    spawns.playerCount = int(spawns.positions.size());
    spawns_ = spawns;
}

void PlayerManager::createPlayer(b2World* world) {
    // Leaves before the save is read, so characterRead_ stays false and getCharacterName returns
    // null.
    if (spawns_.playerCount <= 0) return;
    // One read of the save for all the players: they all wear the equipped character.
    character_ = GamePlayer::equippedCharacterName();
    characterRead_ = true;
    for (int i = 0; i < spawns_.playerCount; ++i) {
        GamePlayer* player =
            GamePlayer::create(spawns_.positions[i], spawns_.sizeTypes[i], mode_, world, character_);
        // The loop goes on with the next spawn, so positions in players_ can differ from spawn
        // indexes. If spawn 1 of three fails, the list holds "player0" and "player2", because
        // names keep the spawn index.
        if (!player) continue;  // logged by the player
        char name[24];
        std::snprintf(name, sizeof name, "player%d", i);
        player->setName(name);
        addChild(player, 0);
        players_.push_back(player);
    }
}

void PlayerManager::playerManagerUpdate() {
    // Removals happen in effect callbacks, never during this loop.
    for (size_t i = 0; i < players_.size(); ++i) players_[i]->PlayerUpdate();
}

void PlayerManager::removePlayer(GamePlayer* player) {
    // Takes the player off the list only; it stays a child of this node. From here on aliveOwnerOf
    // no longer finds its body.
    players_.erase(std::remove(players_.begin(), players_.end(), player), players_.end());
}

// Null is an ordinary answer: the body may be terrain or an obstacle, or belong to a player that
// is no longer alive.
GamePlayer* PlayerManager::aliveOwnerOf(const b2Body* body) const {
    for (GamePlayer* p : players_)
        if (p->getStatus() == PLAYER_ALIVE && p->getB2Body() == body) return p;
    return nullptr;
}

void PlayerManager::checkImpactForPlayerBegain(b2Contact* contact) {
    classify(contact, Phase::Begin);
}

void PlayerManager::checkImpactForPlayerExit(b2Contact* contact) {
    classify(contact, Phase::End);
}

// The impulse is left unused; what counts is that the contact goes on, not how hard it presses.
void PlayerManager::checkImpactForPlayerStay(b2Contact* contact, const b2ContactImpulse*) {
    classify(contact, Phase::Stay);
}

// Works out owners and tags for both sides, then looks at each side's tag in turn. For a foot
// fixture A on untagged ground B, tagB is null and the player owning A gets a bottom event with
// the ground's body as the other one.
void PlayerManager::classify(b2Contact* contact, Phase phase) {
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    GamePlayer* ownerA = aliveOwnerOf(bodyA);
    GamePlayer* ownerB = aliveOwnerOf(bodyB);
    // The role is null for an untagged fixture, so each strcmp below sits behind a null test. The
    // text is compared, not the pointer.
    const char* tagA = gamephysics::fixtureRole(fixtureA);
    const char* tagB = gamephysics::fixtureRole(fixtureB);

    // The other body is passed along so that the player can tell what it touches from above. A
    // null player, meaning no living owner, drops the event.
    auto bottom = [phase](GamePlayer* player, b2Body* other) {
        if (!player) return;
        switch (phase) {
            case Phase::Begin:
                player->playerContactBottom(other);
                break;
            case Phase::End:
                player->playerExitContactBottom(other);
                break;
            case Phase::Stay:
                player->playerContactBottomStay(other);
                break;
        }
    };
    // A head contact matters when it starts and when it ends; its Stay phase is dropped on purpose
    // by the empty case.
    auto head = [phase](GamePlayer* player) {
        if (!player) return;
        switch (phase) {
            case Phase::Begin:
                player->playerContactUp();
                break;
            case Phase::End:
                player->playerExitContactUp();
                break;
            case Phase::Stay:
                break;
        }
    };

    if (tagA) {
        if (std::strcmp(tagA, gamephysics::kContactPlayerBottom) == 0) {
            if (ownerA)
                bottom(ownerA, bodyB);
            else
                bottom(ownerB, bodyA);
        } else if (std::strcmp(tagA, gamephysics::kContactPlayerTop) == 0) {
            if (tagB) return;
            head(ownerA ? ownerA : ownerB);
        }
    }
    // Not an else of the block above: when two living players touch with their bottom fixtures,
    // one contact gives each of them an event.
    if (tagB) {
        if (std::strcmp(tagB, gamephysics::kContactPlayerBottom) == 0) {
            if (ownerB)
                bottom(ownerB, bodyA);
            else
                bottom(ownerA, bodyB);
        } else if (std::strcmp(tagB, gamephysics::kContactPlayerTop) == 0 && !tagA) {
            head(ownerA ? ownerA : ownerB);
        }
    }
}
