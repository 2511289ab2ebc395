/*
 * Builds and tears down the single hub, fills its cached progress from the save database, and
 * supplies node and animation helpers that keep no state in the hub. Construction has a fixed
 * order: problem listener, database, services, defaults, then one SaveBracket in which
 * readProgress fills the cache and CharacterLedger repairs the equipped character. A SaveBracket
 * holds dataLock from before the file opens until after it closes, so threads take turns at the
 * database. The mutex is not recursive: code that already holds a bracket must pass it on instead
 * of making a second one.
 */
#include "core/Global.h"

#include <algorithm>
#include <cstdio>

#include "core/MyAsync.h"
#include "core/MyJniClass.h"
#include "core/MySqilteObjec.h"
#include "economy/BodyPowerTimeCheck.h"
#include "economy/CharacterLedger.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"
#include "engine/io/SceneReader.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"

namespace {
// Workers reach the hub through getInstance() after it exists, hence atomic.
std::atomic<Global*> g_hub{nullptr};
}  // namespace

Global* Global::getInstance() {
    Global* hub = g_hub.load(std::memory_order_acquire);
    if (!hub) {
        hub = new Global();
        // Published only after the constructor has finished. Code running inside the constructor
        // must therefore use *this, since a nested getInstance() would still find null and start
        // another hub.
        g_hub.store(hub, std::memory_order_release);
    }
    return hub;
}

bool Global::hasInstance() {
    return g_hub.load(std::memory_order_acquire) != nullptr;
}

void Global::destroyInstanceForTests() {
    Global* hub = g_hub.load(std::memory_order_acquire);
    if (!hub) return;
    // Stopped while the pointer is still set: a worker calling getInstance() after it was cleared
    // would build a new hub.
    hub->bodyPowerTime->stopWorkers();
    g_hub.store(nullptr, std::memory_order_release);
    delete hub;
}

namespace {
// Said on stderr by the save database; the player is told in the window too, on the main
// thread, in the next frame.
void showSaveProblem(const std::string& where) {
    eng::Director* director = eng::Director::getInstanceIfExists();
    if (!director) return;
    // The text is captured by value, because the task runs after this call has returned and the
    // reference may be gone by then.
    director->runOnMainThread([where] { MyJniClass().showToast("无法保存进度：" + where); });
}
}  // namespace

Global::Global() {
    // Set before the database is created, so a problem met during creation can be reported too.
    MySqilteObjec::setSaveProblemListener(showSaveProblem);
    myAsync = MyAsync::create();
    {
        // The inner block gives the mutex back before the SaveBracket further down takes it again;
        // holding it until then would deadlock this thread.
        std::lock_guard<std::mutex> lock(dataLock);
        mySqlite = MySqilteObjec::create();
    }
    bodyPowerTime = std::make_unique<BodyPowerTimeCheck>(*this);
    myJniClass = std::make_unique<MyJniClass>();

    // readProgress clamps the stored stamina to this cap, so it must be set before the bracket
    // below.
    maxBodyPower = 30;
    bodyPowerTimeStarted = isRestartBlink = false;
    myStarNum = 0;
    sceneChangeMark = 0;
    isMusicOpen = isSoubdEffectOpen = true;

    {
        // One bracket for both: the tables are read and their names checked once. The character
        // check comes before any screen or level reads who is equipped.
        SaveBracket save(*this);
        readProgress(*save);
        CharacterLedger::repair(*save);
    }
    restartChance = 0;
    eng::seedRandom(static_cast<uint32_t>(eng::clock().nowSeconds()));
}

Global::~Global() {
    // The worker writes through the save database, so it goes first.
    bodyPowerTime.reset();
    // Waits for the tasks still queued, while the members they may use exist.
    myAsync.reset();
    MySqilteObjec::setSaveProblemListener(nullptr);
}

Global::SaveBracket::SaveBracket() : SaveBracket(*Global::getInstance()) {}

// lock_ is declared before db_, so the mutex is held before the file is opened. The hub comes in
// as an argument because its constructor needs a bracket before getInstance() can return it.
Global::SaveBracket::SaveBracket(Global& hub) : lock_(hub.dataLock), db_(hub.getMySqlite()) {
    db_->openMySqlite(MySqilteObjec::kFileName);
}

// This body runs before the members are destroyed, so the file is closed while lock_ still holds
// the mutex.
Global::SaveBracket::~SaveBracket() {
    db_->closeMySqlite();
}

void Global::readSomeDataEveryOnce() {
    SaveBracket save(*this);
    readProgress(*save);
}

// Takes no lock and opens nothing itself: the caller's bracket must be open for the whole call.
void Global::readProgress(MySqilteObjec& db) {
    int firstLocked = -1;
    // About 160 reads, under one lock of the file.
    db.runReading([&] {
        auto counter = [&](const char* key) {
            return db.searchIntDataFromTable("keyAndValue", "value", "key", key);
        };
        bodyPowerNum = counter("bodyPowerNum");
        coin = counter("coin");
        limitRestartCount = counter("limitRestartCount");
        unlockChapter = counter("unlockChapter");
        myStarNum = counter("myStarNum");
        isUnlimitBodyPower = counter("isUnlimitBodyPower");
        // A damaged or edited save is read as the nearest valid value: never a negative stamina or
        // coin count, never more stamina than the cap.
        bodyPowerNum = std::clamp(bodyPowerNum.load(), 0, maxBodyPower);
        coin = std::max(coin, 0);

        // Stays at 76 when no level is locked. Otherwise it becomes the index of the first locked
        // level: with 0 to 4 unlocked and 5 locked, it ends as 5.
        maxPassNum = kLevelCount;
        for (int chapter = 0; chapter < 4; ++chapter) {
            for (int position = 0; position < 19; ++position) {
                // Runs from 0 to 3 * 19 + 18 = 75, the last slot of passDataCache.
                int i = chapter * 19 + position;
                char index[16];
                std::snprintf(index, sizeof index, "%d", i);
                std::vector<std::string>& entry = passDataCache[i];
                // Emptied first, so a repeated read replaces the two elements instead of appending
                // more behind them.
                entry.clear();
                entry.push_back(db.searchStringDataFromTable("passData", "status", "passNum", index));
                entry.push_back(db.searchStringDataFromTable("passData", "starNum", "passNum", index));
                if (entry[0] == "lock" && firstLocked == -1) {
                    firstLocked = i;
                    maxPassNum = i;
                }
            }
        }
    });
    passIndex = firstLocked == -1 ? 0 : firstLocked;
}

void Global::ShiPinHuiTiao() {
    // Stored first: the top bar shows the hub's count, never a balance the file lacks.
    if (!CharacterLedger::addCoins(*this, 1000)) eng::log("video reward: the coins could not be stored");
}

// --- utilities ---------------------------------------------------------------------------

eng::Node* Global::backNodeForCSB(const std::string& name, eng::Node* root) {
    // The scene reader's search is this one: depth-first pre-order, the root included.
    return eng::SceneReader::findNodeByName(root, name);
}

void Global::pauseOrResumeNode(eng::Node* node, bool pause) {
    if (!node) return;
    for (eng::Node* child : node->getChildren()) {
        if (pause)
            child->pause();
        else
            child->resume();
        pauseOrResumeNode(child, pause);
    }
}

// One round goes up, left, down and right by amplitude, a net move of zero: 3 rounds of 0.05 s
// steps last 3 * 4 * 0.05 = 0.6 s. Every action running on the node is stopped first, not just an
// earlier shake. That can leave the node off its place, so the closing Place puts it at home; with
// times at 0 or below, that is all that happens.
void Global::shakeNode(eng::Node* node, const eng::Vec2& home, float amplitude, int times, float step) {
    if (!node) return;
    if (node->getNumberOfRunningActions() > 0) node->stopAllActions();
    auto* round = eng::Sequence::create(eng::MoveBy::create(step, eng::Vec2(0.f, amplitude)),
                                        eng::MoveBy::create(step, eng::Vec2(-amplitude, 0.f)),
                                        eng::MoveBy::create(step, eng::Vec2(0.f, -amplitude)),
                                        eng::MoveBy::create(step, eng::Vec2(amplitude, 0.f)));
    if (times > 0)
        node->runAction(eng::Sequence::create(eng::Repeat::create(round, static_cast<unsigned>(times)),
                                              eng::Place::create(home)));
    else
        node->runAction(eng::Place::create(home));
}

namespace {
// Frame i's file: the character before the first "." becomes the digit i.
std::vector<std::string> numberedFrameFiles(const std::string& path, int count) {
    std::vector<std::string> files;
    size_t dot = path.find('.');
    // The first "." of the whole path counts, so folder names must not contain one. Without a
    // character before it there is no digit to replace, and the list stays empty.
    if (dot == std::string::npos || dot == 0) return files;
    // Stops at ten files because a single character is replaced: "run0.png" with count 3 gives
    // run0.png, run1.png and run2.png.
    for (int i = 0; i < count && i < 10; ++i) {
        std::string file = path;
        file[dot - 1] = static_cast<char>('0' + i);
        files.push_back(file);
    }
    return files;
}
}  // namespace

eng::Animate* Global::frameAnimation(const std::string& path, int count, int loops, float delay) {
    eng::Animation* animation =
        eng::Animation::createWithFiles(numberedFrameFiles(path, count), delay, loops);
    return animation ? eng::Animate::create(animation) : nullptr;
}

// A reference to a pointer binds only to a variable of exactly that pointer type, hence one
// overload for each action type callers hold.
void Global::createActionForFrameSprite(eng::Animate*& out, const std::string& path, int count, int loops) {
    out = frameAnimation(path, count, loops, 1.f / 15.f);
}

void Global::createActionForFrameSprite(eng::FiniteTimeAction*& out, const std::string& path, int count,
                                        int loops) {
    out = frameAnimation(path, count, loops, 1.f / 15.f);
}

void Global::createActionForFrameSprite(eng::Action*& out, const std::string& path, int count, int loops) {
    out = frameAnimation(path, count, loops, 1.f / 15.f);
}

void Global::createSpriteAnimation(eng::Sprite* sprite, const std::string& path, int count, int loops,
                                   float delay) {
    if (!sprite) return;
    if (eng::Animate* animate = frameAnimation(path, count, loops, delay)) sprite->runAction(animate);
}

void Global::setActionBind(eng::Node* node, eng::Scheduler*& outScheduler,
                           eng::ActionManager*& outActionManager) {
    // Cleared before the null check, so a call without a node leaves the caller with nulls, not
    // old pointers.
    outScheduler = nullptr;
    outActionManager = nullptr;
    if (!node) return;
    eng::Scheduler* engineScheduler = eng::Director::getInstance()->getScheduler();
    auto* scheduler = new eng::Scheduler();
    auto* actionManager = new eng::ActionManager();
    // The engine's scheduler drives the node's scheduler, which drives its action manager. The
    // update entries hold references, so neither runs freed after the node goes.
    engineScheduler->scheduleUpdate(
        scheduler, 0, false, [s = eng::RefPtr<eng::Scheduler>(scheduler)](float dt) { s->update(dt); });
    scheduler->scheduleUpdate(
        actionManager, eng::PRIORITY_SYSTEM, false,
        [m = eng::RefPtr<eng::ActionManager>(actionManager)](float dt) { m->update(dt); });
    node->setScheduler(scheduler);
    node->setActionManager(actionManager);
    // Gives back the references that came from new. The update entries hold their own, so the
    // pointers handed out below are borrowed and callers must not release them.
    scheduler->release();
    actionManager->release();
    outScheduler = scheduler;
    outActionManager = actionManager;
}

void Global::spriteCleanUpBlackBottom(eng::Sprite* sprite) {
    if (sprite) sprite->setBlendFunc(eng::BlendFunc::ADDITIVE);
}

// Subtracting two points' equations removes c, and dividing by the difference of their squared x
// removes a, which leaves b. The x values must all differ, and neither x1 and x2 nor x2 and x3 may
// be opposites, or a divisor is zero. For (1,2), (2,6), (3,12): b = (6/5 - 4/3) / (1/5 - 1/3) = 1,
// a = (2 - 6 + 1) / (1 - 4) = 1 and c = 2 - 1 - 1 = 0.
void Global::parabolaCalculateParameter(const eng::Vec2& p1, const eng::Vec2& p2, const eng::Vec2& p3,
                                        float& a, float& b, float& c) {
    const float x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
    b = ((y3 - y2) / (x3 * x3 - x2 * x2) - (y2 - y1) / (x2 * x2 - x1 * x1)) /
        ((x3 - x2) / (x3 * x3 - x2 * x2) - (x2 - x1) / (x2 * x2 - x1 * x1));
    a = (y1 - y2 - b * (x1 - x2)) / (x1 * x1 - x2 * x2);
    c = y1 - a * x1 * x1 - b * x1;
}
