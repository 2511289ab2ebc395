// How a level attempt ended, and who is told.
//
// The door manager takes the win and fail decisions once per level and reports each one twice:
// to the level scene, which records it (replays, tests and the benchmark read the record), and
// to the hub's levelOutcomeListener, the control layer of the running level, which shows the
// win screen, the fail screen or restarts the level with the next chance. The control layer
// sets the listener to itself when it is built and clears it when it goes; until then nobody
// is told and only the record is kept.
#pragma once

enum class LevelResult {
    Playing,  // no decision yet
    Won,      // every exit door has taken its players
    Failed,   // every player was lost first (with or without a restart chance left)
};

struct LevelOutcome {
    LevelResult result = LevelResult::Playing;
    int stars = 0;  // stars taken in this attempt when it was decided
    // Failed with a restart chance left (the next-chance flow rather than the fail screen).
    bool chanceLeft = false;
};

// What the door manager calls on the control layer, through the hub.
class LevelOutcomeListener {
public:
    virtual ~LevelOutcomeListener() = default;
    // The level is won: the last needed player's entry has finished.
    virtual void gameOver() = 0;
    // Every player is lost and no restart chance is left.
    virtual void gameFailed() = 0;
    // Every player is lost and at least one restart chance is left.
    virtual void chanceReplaceAction() = 0;
};
