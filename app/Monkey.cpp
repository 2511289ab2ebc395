#include "Monkey.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "MonkeyClock.h"
#include "MonkeyInput.h"
#include "MonkeyInvariants.h"
#include "MonkeySaveLog.h"
#include "MonkeyScreen.h"
#include "core/GameApplication.h"
#include "core/Global.h"
#include "economy/BodyPowerTimeCheck.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/JobQueue.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "game/GameScene.h"
#include "game/replay/Replay.h"
#include "host/DesktopControls.h"
#include "menu/MainMenu.h"

namespace {

// The stamina clock runs 15 times as fast as the frames: a point every 240 frames.
constexpr unsigned kFramesPerClockSecond = 4;
// Now and then the machine sleeps (a laptop lid): the clock jumps by 10 to 60 minutes.
constexpr float kClockJumpChance = 1.f / 6000.f;
// A worker that has not finished its second after this long (real time) is stuck.
constexpr double kSettleSeconds = 60.0;
// How often a level that has committed replays is played from one, and then from the losing
// one.
constexpr float kReplayChance = 0.5f;
constexpr float kLosingReplayChance = 0.25f;
constexpr float kLosingAgainChance = 0.6f;

const char* sourceName(MonkeyEvent::Source source) {
    switch (source) {
        case MonkeyEvent::Source::Finger:
            return "finger";
        case MonkeyEvent::Source::Keyboard:
            return "keyboard";
        case MonkeyEvent::Source::Gamepad:
            return "gamepad";
        case MonkeyEvent::Source::Mouse:
            return "mouse";
        case MonkeyEvent::Source::Script:
            return "replay";
    }
    return "?";
}

bool onMenu() {
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    for (eng::Node* child : running ? running->getChildren() : std::vector<eng::Node*>())
        if (dynamic_cast<GameScene*>(child)) return false;
    return true;
}

class MonkeyRun {
public:
    MonkeyRun(const MonkeyOptions& options, MonkeyResult& result)
        : options_(options),
          result_(result),
          input_(options.seed),
          invariants_(options.savePath),
          saveLog_(options.savePath, options.saveStates) {
        input_.setTrace(options.trace);
    }

    void beforeFrame(unsigned frame) {
        // Background work of the frames before has finished, so its results arrive in the same
        // frame on every run (as a replay does).
        eng::JobQueue::getInstance()->waitUntilIdle();
        if (frame % kFramesPerClockSecond == 0) advanceClock(1);
        if (input_.random().chance(kClockJumpChance)) {
            // The stamina worker counts a second per wake: it must have counted the tick above
            // before the jump, or whether it wakes once or twice for the two would be left to
            // the threads' timing (and a point would come a second later in some runs).
            if (!settle()) return;
            advanceClock(input_.random().range(600, 3600));
        }
        if (!settle()) return;
        if (!haveView_) view_ = lookAtScreen();
        haveView_ = false;
        frontBefore_ = view_.front();
        // The stamina worker's writes of this move of the clock have landed.
        noteSave(frame, "clock");
        followLevels(frame);
        input_.queueFrame(frame, view_);
    }

    void afterFrame(unsigned frame) {
        result_.frames = frame;
        if (!settle()) return;
        view_ = lookAtScreen();
        haveView_ = true;
        count();
        Global* hub = Global::hasInstance() ? Global::getInstance() : nullptr;
        if (std::string why = invariants_.check(hub, view_); !why.empty()) {
            fail(frame, why);
            return;
        }
        noteSave(frame, "frame");
        if (options_.afterFrame) options_.afterFrame(frame);
    }

    bool failed() const { return !result_.failure.empty(); }
    MonkeyClock& clock() { return clock_; }

    void finish() {
        result_.events = input_.eventCount();
        result_.eventDigest = input_.digest();
        for (const auto& [source, n] : input_.eventsBySource())
            result_.eventsBySource[sourceName(source)] = n;
        for (const MonkeyEvent& e : input_.recentEvents()) result_.recentEvents.push_back(e.describe());
        result_.passed = !failed();
    }

    // The game ended through the exit dialog: what was held is let go with the old director.
    void restarted() {
        ++result_.exits;
        input_.forgetAll();
        levelWaited_ = false;
        haveView_ = false;
    }

private:
    void fail(unsigned frame, const std::string& why) {
        if (failed()) return;
        result_.failure = why;
        result_.failedFrame = frame;
        eng::Director::getInstance()->end();
    }

    // Under the hub's lock, as the invariants read: the game's writers hold it through a bracket.
    void noteSave(unsigned frame, const char* phase) {
        if (!options_.saveStates) return;
        std::unique_lock<std::mutex> lock;
        if (Global::hasInstance()) lock = std::unique_lock<std::mutex>(Global::getInstance()->dataLock);
        saveLog_.note(frame, phase, frontBefore_);
    }

    void advanceClock(int seconds) {
        clock_.advance(seconds);
        result_.clockSeconds += seconds;
    }

    bool settle() {
        if (failed()) return false;
        if (!Global::hasInstance()) return true;
        BodyPowerTimeCheck* stamina = Global::getInstance()->getBodyPowerTime();
        if (clock_.settle([stamina] { return stamina->getLiveWorkerCount(); }, kSettleSeconds)) return true;
        fail(result_.frames, "the stamina clock's worker did not finish its second within 60 s");
        return false;
    }

    // A level about to start may be played from its replay; a replay ends with its level.
    // (A level scene waits for one frame only; levels are told apart by that, not by their
    // address, which a later level may get again.)
    void followLevels(unsigned frame) {
        const bool newLevel = view_.pendingLevel && !levelWaited_;
        levelWaited_ = view_.pendingLevel != nullptr;
        if (input_.scriptRunning() && (newLevel || (!view_.level && !view_.pendingLevel)))
            input_.endScript(frame);
        if (!newLevel) return;
        ++result_.levelsStarted;
        if (options_.replaysDir.empty() || !input_.random().chance(kReplayChance)) return;
        // A level started again after a lost life is lost again more often: a player who
        // loses keeps losing, and that leads to the fail screen.
        const bool again = Global::hasInstance() && Global::getInstance()->isRestartBlink;
        const bool losing = input_.random().chance(again ? kLosingAgainChance : kLosingReplayChance);
        const Replay* replay = replayFor(view_.pendingLevel->getLevelNumber(), losing);
        if (!replay) return;
        // The waiting level runs its first frame now: the replay's frame 1.
        std::vector<MonkeyEvent> events;
        for (const ReplayEvent& r : replay->events()) {
            MonkeyEvent e;
            e.frame = frame - 1 + r.frame;
            e.touchId = r.touchId;
            e.position = r.position;
            e.key = r.key;
            switch (r.kind) {
                case ReplayEvent::Kind::KeyDown:
                    e.kind = MonkeyEvent::Kind::KeyDown;
                    break;
                case ReplayEvent::Kind::KeyUp:
                    e.kind = MonkeyEvent::Kind::KeyUp;
                    break;
                case ReplayEvent::Kind::TouchBegan:
                    e.kind = MonkeyEvent::Kind::TouchBegan;
                    break;
                case ReplayEvent::Kind::TouchMoved:
                    e.kind = MonkeyEvent::Kind::TouchMoved;
                    break;
                case ReplayEvent::Kind::TouchEnded:
                    e.kind = MonkeyEvent::Kind::TouchEnded;
                    break;
            }
            events.push_back(e);
        }
        if (events.empty()) return;
        input_.releaseAll(frame);
        input_.playScript(std::move(events), frame - 1 + replay->lastFrame());
        ++result_.replaysPlayed;
    }

    const Replay* replayFor(int level, bool losing) {
        const std::string name = "level" + std::to_string(level) + (losing ? "-lose" : "") + ".replay";
        auto it = replays_.find(name);
        if (it == replays_.end()) {
            const std::string path = options_.replaysDir + "/" + name;
            std::error_code error;
            std::optional<Replay> replay;
            if (std::filesystem::is_regular_file(path, error)) replay = Replay::load(path);
            it = replays_.emplace(name, std::move(replay)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    void count() {
        const std::string front = view_.front();
        auto visit = [this](const std::string& name, bool inFront) {
            auto it = std::find_if(result_.screens.begin(), result_.screens.end(),
                                   [&](const auto& s) { return s.first == name; });
            if (it == result_.screens.end()) {
                result_.screens.emplace_back(name, 0);
                it = result_.screens.end() - 1;
            }
            if (inFront) ++it->second;
        };
        visit(view_.screen, view_.screen == front);
        for (const std::string& panel : view_.panelNames) visit(panel, panel == front);
        for (const std::string& dialog : view_.hostDialogs) visit(dialog, dialog == front);
        if (view_.helpCard) visit("help card", front == "help card");
        if (view_.notice) visit("notice", false);
        if (front != lastFront_) {
            if (options_.trace) std::fprintf(options_.trace, "%u front %s\n", result_.frames, front.c_str());
            if (front == "win") ++result_.levelsWon;
            if (front == "fail") ++result_.levelsFailed;
            lastFront_ = front;
        }
    }

    const MonkeyOptions& options_;
    MonkeyResult& result_;
    MonkeyClock clock_;
    MonkeyInput input_;
    MonkeyInvariants invariants_;
    MonkeySaveLog saveLog_;
    MonkeyView view_;
    std::string frontBefore_;  // what was in front when the frame began
    bool haveView_ = false;
    bool levelWaited_ = false;  // the last view had a level scene waiting to run
    std::string lastFront_;
    std::map<std::string, std::optional<Replay>> replays_;
};

}  // namespace

MonkeyResult runMonkey(const MonkeyOptions& options, eng::Application& app) {
    MonkeyResult result;
    // Dates (the online reward's day) in UTC, so a seed runs the same in every time zone.
    setenv("TZ", "UTC", 1);
    tzset();
    eng::fixRandomSeed(options.gameSeed.value_or(options.seed));
    auto run = std::make_unique<MonkeyRun>(options, result);
    eng::setClock(&run->clock());

    unsigned done = 0;
    while (done < options.frames && !run->failed()) {
        eng::HeadlessPlatform platform(options.frames - done);
        const unsigned offset = done;
        platform.setBeforeFrame([&run, offset](unsigned frame) { run->beforeFrame(offset + frame); });
        platform.setAfterFrame([&run, offset, &done](unsigned frame) {
            done = offset + frame;
            run->afterFrame(offset + frame);
        });
        DesktopControls::install(onMenu);
        if (platform.run(app) != 0) {
            result.failure = "the first screen could not be built (the log says why)";
            break;
        }
        DesktopControls::uninstall();
        if (run->failed() || done >= options.frames) break;
        // The exit dialog's 确定 ended the game: it starts again, at the main menu.
        eng::JobQueue::getInstance()->waitUntilIdle();
        eng::Director::destroyInstance();
        GameApplication::setFirstSceneFactory([] { return MainMenu::scene(); });
        run->restarted();
    }
    run->finish();
    // The stamina worker sleeps on the monkey's clock: wake it for good, and stop it before the
    // clock goes. It is told to stop first, or it would count every released sleep as a second
    // and write points that never came after the last frame (and not in every run).
    BodyPowerTimeCheck* stamina = Global::hasInstance() ? Global::getInstance()->getBodyPowerTime() : nullptr;
    if (stamina) stamina->requestStop();
    run->clock().release();
    if (stamina) stamina->stopWorkers();
    eng::setClock(nullptr);
    return result;
}

std::string describeMonkeyRun(const MonkeyOptions& options, const MonkeyResult& result) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "monkey seed %u: %u frames, %llu events (", options.seed, result.frames,
                  static_cast<unsigned long long>(result.events));
    out += line;
    bool first = true;
    for (const auto& [source, n] : result.eventsBySource) {
        out += (first ? "" : ", ") + std::to_string(n) + " " + source;
        first = false;
    }
    out += first ? "none)" : ")";
    std::snprintf(line, sizeof line, ", digest %016llx\n",
                  static_cast<unsigned long long>(result.eventDigest));
    out += line;
    std::snprintf(line, sizeof line,
                  "levels started %u, won %u, failed %u; replays played %u; left the game %u times "
                  "(started again at the main menu); stamina clock %lld s\n",
                  result.levelsStarted, result.levelsWon, result.levelsFailed, result.replaysPlayed,
                  result.exits, static_cast<long long>(result.clockSeconds));
    out += line;
    out += "screens visited (frames in front):";
    for (const auto& [name, frames] : result.screens) out += " " + name + " " + std::to_string(frames) + ",";
    if (!result.screens.empty()) out.pop_back();
    out += "\n";
    return out;
}

std::string makeMonkeyDataFolder(std::string& error) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "jumpgame-monkey-XXXXXX").string();
    if (ec) pattern = "/tmp/jumpgame-monkey-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        error = "cannot make a folder for the monkey's save (" + pattern + "): " + std::strerror(errno);
        return {};
    }
    return name.data();
}

int runMonkeyAndReport(const MonkeyOptions& options, eng::Application& app, std::FILE* out, std::FILE* err,
                       const std::string& logPath) {
    std::FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "a");
    if (log)
        eng::setLogSink([](const std::string& line,
                           void* file) { std::fprintf(static_cast<std::FILE*>(file), "%s\n", line.c_str()); },
                        log);
    const MonkeyResult result = runMonkey(options, app);
    if (log) {
        eng::setLogSink(nullptr, nullptr);
        std::fclose(log);
    }
    std::fputs(describeMonkeyRun(options, result).c_str(), out);
    if (result.passed) {
        std::fprintf(out, "monkey seed %u: every invariant held over %u frames\n", options.seed,
                     result.frames);
        return 0;
    }
    if (result.failedFrame == 0) {
        std::fprintf(err, "jumpgame: monkey seed %u: %s\n", options.seed, result.failure.c_str());
        return 1;
    }
    std::fprintf(err, "jumpgame: monkey seed %u frame %u: invariant broken: %s\n", options.seed,
                 result.failedFrame, result.failure.c_str());
    std::fputs("the last events before it:\n", err);
    for (const std::string& e : result.recentEvents) std::fprintf(err, "  %s\n", e.c_str());
    return 1;
}
