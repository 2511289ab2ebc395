// The global service hub: owns the long-lived services (save database, stamina timer, host
// bridge, background task runner), caches the progress read from the save database at start,
// and carries what passes from one screen to the next.
//
// Built on the main thread by the first getInstance() call and used there; the stamina worker
// is the one other thread that changes it. Every save-database bracket (open, reads or writes,
// close) and every change of bodyPowerNum is made while holding dataLock, on every thread.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "game/LevelOutcome.h"

namespace eng {
class Action;
class ActionManager;
class Animate;
class FiniteTimeAction;
class Node;
class Scheduler;
class Sprite;
}  // namespace eng

class BodyPowerTimeCheck;
class GameBgLayer;
class GameLayer;
class GameScene;
class GameUILayer;
class LevelOutcomeListener;
class MyAsync;
class MyJniClass;
class MySqilteObjec;
class SelectPass;

class Global {
public:
    static constexpr int kLevelCount = 76;

    static Global* getInstance();
    // Stops the stamina worker and deletes the hub, so the next getInstance() builds a new one
    // from the save database of the current writable directory. Tests only.
    static void destroyInstanceForTests();
    // True once the hub has been built (and not destroyed since).
    static bool hasInstance();

    MySqilteObjec* getMySqlite() const { return mySqlite.get(); }
    MyJniClass* getMyJniClass() const { return myJniClass.get(); }
    BodyPowerTimeCheck* getBodyPowerTime() const { return bodyPowerTime.get(); }

    int getPassIndex() const { return passIndex; }
    void setPassIndex(int index) { passIndex = index; }
    bool getIsMusicOpen() const { return isMusicOpen; }
    bool getIsSoubdEffectOpen() const { return isSoubdEffectOpen; }
    int getRestartChance() const { return restartChance; }
    void initRestartChance() { restartChance = limitRestartCount; }
    void decreaseOnceRestartChance() { restartChance = restartChance - 1; }

    // Loads the cached progress from the save database (called once, by the constructor).
    void readSomeDataEveryOnce();
    // A rewarded video was watched to the end: 1000 coins, stored at once. Main thread.
    void ShiPinHuiTiao();

    // --- node and animation utilities ---
    // First node named `name` in a depth-first pre-order search from root (root included).
    static eng::Node* backNodeForCSB(const std::string& name, eng::Node* root);
    // Pauses (true) or resumes every descendant of node, not node itself.
    static void pauseOrResumeNode(eng::Node* node, bool pause);
    // A square shake of `times` rounds, `step` seconds per side, ending at home.
    static void shakeNode(eng::Node* node, const eng::Vec2& home, float amplitude, int times, float step);
    // A frame animation from numbered images: the digit before the first "." of path is
    // replaced by 0 .. count - 1; 1/15 s per frame, played `loops` times. The action is
    // autoreleased; null when no frame could be loaded.
    static void createActionForFrameSprite(eng::Animate*& out, const std::string& path, int count, int loops);
    static void createActionForFrameSprite(eng::FiniteTimeAction*& out, const std::string& path, int count,
                                           int loops);
    static void createActionForFrameSprite(eng::Action*& out, const std::string& path, int count, int loops);
    // The same with the given frame delay, run on the sprite.
    static void createSpriteAnimation(eng::Sprite* sprite, const std::string& path, int count, int loops,
                                      float delay);
    // The animation behind both, with the given frame delay (loops -1: forever); autoreleased,
    // null when no frame could be loaded. The players' stand and walk animations use it too.
    static eng::Animate* frameAnimation(const std::string& path, int count, int loops, float delay);
    // Gives the node its own scheduler (driven by the director's) and action manager (driven
    // by that scheduler), so a time scale on the scheduler slows only this node.
    static void setActionBind(eng::Node* node, eng::Scheduler*& outScheduler,
                              eng::ActionManager*& outActionManager);
    // Additive blending, which hides a black background.
    static void spriteCleanUpBlackBottom(eng::Sprite* sprite);
    // Coefficients of y = a·x² + b·x + c through three points.
    static void parabolaCalculateParameter(const eng::Vec2& p1, const eng::Vec2& p2, const eng::Vec2& p3,
                                           float& a, float& b, float& c);
    static float parabolaCalculateY(float a, float b, float c, float x) { return a * x * x + b * x + c; }
    static std::string G2U(const std::string&) { return std::string(); }
    static void dealSoundEffect() {}
    static void dealSoundMusic() {}

    // Locks dataLock and opens the save database for one bracket; closes and unlocks when it
    // goes out of scope:  { Global::SaveBracket save; save->setIntDataValue(...); }
    class SaveBracket {
    public:
        SaveBracket();
        explicit SaveBracket(Global& hub);
        ~SaveBracket();
        SaveBracket(const SaveBracket&) = delete;
        SaveBracket& operator=(const SaveBracket&) = delete;
        MySqilteObjec* operator->() const { return db_; }
        MySqilteObjec& operator*() const { return *db_; }

    private:
        std::lock_guard<std::mutex> lock_;
        MySqilteObjec* db_;
    };

    // --- fields, in the order of the hub's description ---
    bool bodyPowerTimeStarted = false;
    bool isRestartBlink = false;
    GameScene* gameScene = nullptr;  // not owned, nor any of the four below
    GameUILayer* gameUILayer = nullptr;
    // Told when the running level is won or lost (game/LevelOutcome.h); the control layer sets
    // it to itself next to gameUILayer and clears it when it goes. Null: nobody is told.
    LevelOutcomeListener* levelOutcomeListener = nullptr;
    // The last level scene that ran, once it has gone (a replay that left a level for the
    // chapter wheel still reports how it ended): its level number (0: none yet) and outcome.
    int lastLevelNumber = 0;
    LevelOutcome lastLevelOutcome;
    GameBgLayer* gameBgLayer = nullptr;
    GameLayer* gameLayer = nullptr;
    SelectPass* selectPass = nullptr;
    // Atomic because the top bar polls it every frame while the stamina worker changes it;
    // read-modify-writes still hold dataLock.
    std::atomic<int> bodyPowerNum{0};
    int maxBodyPower = 30;
    int coin = 0;
    int passStarNum = 0;
    int limitRestartCount = 0;
    int unlockChapter = 0;
    int myStarNum = 0;
    int isUnlimitBodyPower = 0;
    int maxPassNum = 0;
    int sceneChangeMark = 0;
    // Per level index 0..75: element 0 its status ("lock" or "unlock"), element 1 its starNum.
    std::array<std::vector<std::string>, kLevelCount> passDataCache;
    std::unique_ptr<MyAsync> myAsync;
    std::unique_ptr<MySqilteObjec> mySqlite;
    std::unique_ptr<BodyPowerTimeCheck> bodyPowerTime;
    std::unique_ptr<MyJniClass> myJniClass;
    int passIndex = 0;
    bool isMusicOpen = true;
    bool isSoubdEffectOpen = true;
    int restartChance = 0;
    std::mutex dataLock;

private:
    Global();
    ~Global();
    // readSomeDataEveryOnce's reads, inside a bracket that is open.
    void readProgress(MySqilteObjec& db);
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;
};
