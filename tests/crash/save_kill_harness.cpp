// Kills the game with SIGKILL at random moments while it writes its save database, and checks
// what the next start finds: a sound file (integrity check), the three tables with their 27,
// 76 and 11 rows, and every change the game had shown still there, no change half made.
//
//   save_kill_harness --jumpgame EXE --replays DIR [--kills N] [--seed S] [--work DIR]
//
// Two kinds of runs are killed, in turn:
// - the economy driver (this program with "drive"): the game's own code spends and credits
//   stamina, pays video rewards, buys and equips characters and draws the lottery, on a
//   simulated clock, and prints the file's state after each change (what the screen would
//   show). After a kill the file must hold the state after the last change printed, or the
//   one after the change then in flight, and nothing else.
// - the game itself, winning a level from its committed replay (jumpgame --headless --level N
//   --replay): first-run seeding, then the win screen's write. After a kill the file must hold
//   no tables yet, the first-run state, or the state after the win, and nothing else.
// Each killed file is then opened by the game once more (this program with "start"), which
// must leave the player's state as it found it (or make the first-run state of an empty one).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Global.h"
#include "economy/BodyPowerTimeCheck.h"
#include "economy/CharacterLedger.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSave = "jump.mqa";

// ---- the file's state -------------------------------------------------------------------

struct FileState {
    bool readable = false;
    bool sound = false;
    int tables = 0;    // of the three
    std::string rows;  // every row of the three tables, in order, as text
    std::map<std::string, int> counts;
};

std::string one(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(stmt, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(stmt);
    return out;
}

// Read-write, as the game opens it: a journal left by a killed run is rolled back first.
FileState readState(const std::string& path, bool readOnly = false) {
    FileState s;
    if (!fs::exists(path)) return s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return s;
    }
    s.readable = true;
    s.sound = one(db, "pragma integrity_check") == "ok";
    const std::pair<const char*, const char*> tables[] = {
        {"playerVirtue", "quote(id)||','||quote(name)||','||quote(status)||','||quote(price)"},
        {"passData", "quote(passNum)||','||quote(status)||','||quote(starNum)"},
        {"keyAndValue", "quote(key)||','||quote(value)"}};
    for (const auto& [table, columns] : tables) {
        if (one(db, std::string("select count(*) from sqlite_master where type = 'table' and name = '") +
                        table + "'") != "1")
            continue;
        ++s.tables;
        s.counts[table] = std::atoi(one(db, std::string("select count(*) from ") + table).c_str());
        s.rows += std::string(table) + ":" +
                  one(db, std::string("select group_concat(r, ';') from (select ") + columns + " as r from " +
                              table + " order by rowid)") +
                  "\n";
    }
    sqlite3_close(db);
    return s;
}

// ---- the economy driver -----------------------------------------------------------------

// Simulated time: moved by the driver; the stamina worker's sleeps never end (the driver
// credits time through the refresh, the same two writes in one bracket).
class DriverClock final : public eng::Clock {
public:
    int64_t nowSeconds() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    void sleepSeconds(int64_t) override {
        std::unique_lock<std::mutex> lock(mutex_);
        never_.wait(lock, [] { return false; });
    }
    void advance(int64_t seconds) {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += seconds;
    }

private:
    std::mutex mutex_;
    std::condition_variable never_;
    int64_t now_ = 1766500000;
};

void printState(int step, const std::string& path) {
    // What the screen shows is what the save file holds once the change returns.
    FileState s = readState(path, true);
    std::printf("done %d %zu\n%s", step, s.rows.size(), s.rows.c_str());
    std::fflush(stdout);
}

int drive(const std::string& dir, unsigned seed, int steps) {
    eng::setLogSink([](const std::string&, void*) {}, nullptr);
    static DriverClock clock;  // the stamina worker may still sleep on it at exit
    eng::setClock(&clock);
    eng::fixRandomSeed(seed);
    eng::FileUtils::getInstance()->setWritablePath(dir);
    const std::string path = dir + "/" + kSave;
    Global* hub = Global::getInstance();  // first-run seeding on a fresh folder
    printState(0, path);
    std::mt19937 pick(seed);
    for (int step = 1; step <= steps; ++step) {
        const std::string character = "player" + std::to_string(1 + pick() % 26);
        std::string prize;
        switch (pick() % 6) {
            case 0:
                if (hub->bodyPowerNum >= 3) hub->getBodyPowerTime()->useBodyPower(3);
                break;
            case 1:
                clock.advance(61 + pick() % 200);
                hub->getBodyPowerTime()->readyProcessForTime();
                break;
            case 2:
                hub->ShiPinHuiTiao();
                break;
            case 3:
                CharacterLedger::buy(*hub, character, 700);
                break;
            case 4:
                CharacterLedger::equip(*hub, character);
                break;
            default:
                CharacterLedger::drawPrize(*hub, 400, prize);
                break;
        }
        printState(step, path);
    }
    std::fflush(stdout);
    _exit(0);  // the stamina worker sleeps for ever: no teardown
}

// A start of the game on the file, and nothing else.
int start(const std::string& dir) {
    eng::setLogSink([](const std::string&, void*) {}, nullptr);
    eng::FileUtils::getInstance()->setWritablePath(dir);
    Global::getInstance();
    Global::destroyInstanceForTests();
    return 0;
}

// ---- the harness ------------------------------------------------------------------------

struct Run {
    std::string output;
    bool killed = false;
    int status = 0;
    int journals = 0;  // write transactions begun (the journal file made) in the data folder
};

// When to kill: after a time, or a delay after the n-th write transaction began (the moment
// SQLite makes its journal), which lands the kill inside or right around a write.
struct KillPlan {
    std::chrono::microseconds after{-1};  // negative: never
    int journal = 0;                      // > 0: count journals instead
};

// Runs argv with stdout captured, watching `dataDir` for journals, and kills it as planned.
Run runChild(const std::vector<std::string>& args, const std::string& dataDir, KillPlan plan) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, dataDir.c_str(), IN_CREATE) < 0) std::abort();
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        dup2(out[1], 1);
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Run run;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(n));
    });
    int status = 0;
    bool exited = false;
    bool killSent = false;
    std::chrono::steady_clock::time_point killAt = std::chrono::steady_clock::time_point::max();
    if (plan.journal == 0 && plan.after.count() >= 0) killAt = started + plan.after;
    while (!exited) {
        pollfd p{watch, POLLIN, 0};
        poll(&p, 1, 1);
        alignas(inotify_event) char events[4096];
        ssize_t n;
        while ((n = read(watch, events, sizeof events)) > 0) {
            for (char* e = events; e < events + n;) {
                auto* event = reinterpret_cast<inotify_event*>(e);
                if (event->len && std::strcmp(event->name, "jump.mqa-journal") == 0 &&
                    ++run.journals == plan.journal)
                    killAt = std::chrono::steady_clock::now() + plan.after;
                e += sizeof(inotify_event) + event->len;
            }
        }
        if (!killSent && std::chrono::steady_clock::now() >= killAt) {
            if (killAt - std::chrono::steady_clock::now() > std::chrono::microseconds(0))
                std::this_thread::sleep_until(killAt);
            killSent = kill(pid, SIGKILL) == 0;
        }
        exited = waitpid(pid, &status, killSent ? 0 : WNOHANG) == pid;
    }
    reader.join();
    close(out[0]);
    close(watch);
    run.killed = killSent && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The states a driver run printed, by step.
std::vector<std::string> printedStates(const std::string& output) {
    std::vector<std::string> states;
    size_t pos = 0;
    while ((pos = output.find("done ", pos)) != std::string::npos) {
        int step = 0;
        size_t length = 0;
        int used = 0;
        if (std::sscanf(output.c_str() + pos, "done %d %zu\n%n", &step, &length, &used) != 2 || used == 0)
            break;
        const size_t body = pos + size_t(used);
        if (body + length > output.size()) break;  // cut off by the kill
        states.push_back(output.substr(body, length));
        pos = body + length;
    }
    return states;
}

struct Tally {
    int kills = 0, finished = 0, failures = 0;
    std::map<std::string, int> found;  // which state the killed file held
};

bool fail(Tally& tally, const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++tally.failures;
    return false;
}

// The file after a kill: sound, all three tables whole when there are tables at all.
bool checkSound(Tally& tally, const FileState& s, const std::string& where) {
    if (!fs::exists(where)) return true;
    if (!s.readable || !s.sound) return fail(tally, where + ": not a sound database after the kill");
    if (s.tables != 0 && s.tables != 3)
        return fail(tally, where + ": " + std::to_string(s.tables) + " of 3 tables");
    if (s.tables == 3 && (s.counts.at("playerVirtue") != 27 || s.counts.at("passData") != 76 ||
                          s.counts.at("keyAndValue") != 11))
        return fail(tally, where + ": row counts " + std::to_string(s.counts.at("playerVirtue")) + ", " +
                               std::to_string(s.counts.at("passData")) + ", " +
                               std::to_string(s.counts.at("keyAndValue")));
    return true;
}

// The game starts on the killed file: it must keep what it found (an empty one is filled).
void checkRestart(Tally& tally, const std::string& self, const std::string& dir,
                  const std::string& firstRun) {
    const std::string path = dir + "/" + kSave;
    const FileState before = readState(path);
    Run again = runChild({self, "start", dir}, dir, KillPlan{});
    const FileState after = readState(path);
    if (again.status != 0) fail(tally, "the start after the kill failed");
    const std::string expected = before.tables == 0 ? firstRun : before.rows;
    if (after.rows != expected) fail(tally, "the start after the kill changed the player's state");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "drive") == 0)
        return drive(argv[2], unsigned(std::atoi(argv[3])), 40);
    if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return start(argv[2]);

    std::string jumpgame, replays, work;
    int kills = 100;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--jumpgame")
            jumpgame = argv[i + 1];
        else if (a == "--replays")
            replays = argv[i + 1];
        else if (a == "--kills")
            kills = std::atoi(argv[i + 1]);
        else if (a == "--seed")
            seed = unsigned(std::atoi(argv[i + 1]));
        else if (a == "--work")
            work = argv[i + 1];
    }
    if (jumpgame.empty() || replays.empty() || kills <= 0) {
        std::fprintf(stderr, "usage: %s --jumpgame EXE --replays DIR [--kills N] [--seed S] [--work DIR]\n",
                     argv[0]);
        return 2;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (work.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "jumpgame-kill-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return 2;
        work = tmpl;
    }
    std::vector<int> levels;
    for (int n = 1; n <= 76; ++n)
        if (fs::exists(replays + "/level" + std::to_string(n) + ".replay")) levels.push_back(n);

    auto fresh = [&](const std::string& name) {
        const std::string dir = work + "/" + name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    };
    auto elapsed = [](auto start) {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                     start);
    };

    // The runs not killed: what each leaves, and how long it takes.
    std::vector<std::string> driverStates;
    std::chrono::microseconds driverTime{};
    int driverJournals = 0;
    {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string dir = fresh("reference");
        Run r = runChild({self, "drive", dir, std::to_string(seed)}, dir, KillPlan{});
        driverTime = elapsed(t0);
        driverJournals = r.journals;
        driverStates = printedStates(r.output);
        if (r.status != 0 || driverStates.size() != 41) {
            std::fprintf(stderr, "the economy driver did not run through (status %d)\n", r.status);
            return 1;
        }
    }
    const std::string firstRun = driverStates[0];
    struct Level {
        int number;
        std::string won;
        std::chrono::microseconds time;  // the whole run
        int journals;                    // its write transactions
    };
    std::vector<Level> levelRuns;
    for (int n : levels) {
        const std::string dir = fresh("reference-level");
        const auto t0 = std::chrono::steady_clock::now();
        Run r = runChild({jumpgame, "--headless", "--level", std::to_string(n), "--replay",
                          replays + "/level" + std::to_string(n) + ".replay", "--data-dir", dir},
                         dir, KillPlan{});
        if (r.status != 0 || r.output.find("result won") == std::string::npos) continue;  // not a win to kill
        levelRuns.push_back({n, readState(dir + "/" + kSave).rows, elapsed(t0), r.journals});
    }

    Tally tally;
    std::mt19937 random(seed);
    for (int k = 0; tally.kills < kills && k < 4 * kills; ++k) {
        const bool level = !levelRuns.empty() && k % 2 == 1;
        const std::string dir = fresh("killed");
        const std::string path = dir + "/" + kSave;
        // Half the kills come a moment (up to 3 ms) after a write transaction began, the others
        // at any time of the run.
        auto plan = [&](std::chrono::microseconds length, int journals) {
            KillPlan p;
            if (k % 4 < 2 && journals > 0) {
                p.journal = 1 + int(random() % unsigned(journals));
                p.after = std::chrono::microseconds(random() % 3000);
            } else {
                p.after = std::chrono::microseconds(random() % uint64_t(length.count() + 1));
            }
            return p;
        };
        if (!level) {
            Run r =
                runChild({self, "drive", dir, std::to_string(seed)}, dir, plan(driverTime, driverJournals));
            if (!r.killed) {
                ++tally.finished;
                continue;
            }
            ++tally.kills;
            const std::vector<std::string> printed = printedStates(r.output);
            const FileState s = readState(path);
            if (!checkSound(tally, s, path)) continue;
            // The last change shown, or the one in flight; before anything was shown, no
            // tables or the first-run state.
            std::set<std::string> allowed;
            if (printed.empty()) {
                allowed = {"", firstRun};
            } else {
                if (printed.back() != driverStates[printed.size() - 1])
                    fail(tally, "the driver's run differs from the reference run");
                allowed.insert(printed.back());
                if (printed.size() < driverStates.size()) allowed.insert(driverStates[printed.size()]);
            }
            if (!allowed.count(s.rows)) {
                fail(tally, "driver killed after " + std::to_string(printed.size()) +
                                " shown changes: the file holds another state");
                continue;
            }
            ++tally.found[printed.empty()
                              ? (s.rows.empty() ? "driver: no tables yet" : "driver: first run")
                              : (s.rows == printed.back() ? "driver: last change shown"
                                                          : "driver: the change in flight, landed")];
        } else {
            const Level& lv = levelRuns[random() % levelRuns.size()];
            Run r = runChild({jumpgame, "--headless", "--level", std::to_string(lv.number), "--replay",
                              replays + "/level" + std::to_string(lv.number) + ".replay", "--data-dir", dir},
                             dir, plan(lv.time, lv.journals));
            if (!r.killed) {
                ++tally.finished;
                continue;
            }
            ++tally.kills;
            const FileState s = readState(path);
            if (!checkSound(tally, s, path)) continue;
            if (s.rows != "" && s.rows != firstRun && s.rows != lv.won) {
                fail(tally, "level " + std::to_string(lv.number) + " killed: the file holds a half-made win");
                continue;
            }
            ++tally.found[s.rows.empty()       ? "level: no tables yet"
                          : s.rows == firstRun ? "level: first run, not yet won"
                                               : "level: won"];
        }
        checkRestart(tally, self, dir, firstRun);
    }
    fs::remove_all(work);

    std::printf(
        "save kill harness: %d runs killed with SIGKILL (%d finished before their kill), seed %u,"
        " %zu levels with replays\n",
        tally.kills, tally.finished, seed, levelRuns.size());
    for (const auto& [what, n] : tally.found) std::printf("  %-40s %d\n", what.c_str(), n);
    if (tally.failures) {
        std::printf("%d FAILURES\n", tally.failures);
        return 1;
    }
    std::printf(
        "every killed file was sound, held 27, 76 and 11 rows (or none yet), kept every change shown"
        " and was kept as it was by the next start\n");
    return 0;
}
