// Kills the game with SIGKILL at random moments while it writes its save database, and checks
// what the next start finds: a sound file (integrity check), the three tables with their 27,
// 76 and 11 rows, and every change the game had shown still there, no change half made.
//
//   save_kill_harness --jumpgame EXE --replays DIR [--kills N] [--seed S] [--work DIR]
//                     [--monkey SEED,SEED,... [--frames N]]
//
// Without --monkey, two kinds of runs are killed, in turn:
// - the economy driver (this program with "drive"): the game's own code spends and credits
//   stamina, pays video rewards, buys and equips characters and draws the lottery, on a
//   simulated clock, and prints the file's state after each change (what the screen would
//   show). After a kill the file must hold the state after the last change printed, or the
//   one after the change then in flight, and nothing else.
// - the game itself, winning a level from its committed replay (jumpgame --headless --level N
//   --replay): first-run seeding, then the win screen's write. After a kill the file must hold
//   no tables yet, the first-run state, or the state after the win, and nothing else.
// With --monkey, the runs killed are the seeded monkey playing the whole game through its
// screens (jumpgame --headless --monkey SEED --frames N --save-states ...: levels won from their
// replays, characters bought, the lottery drawn, the stamina clock ticking on a simulated
// clock), the seeds taken in turn. The monkey writes the save's contents after every frame that
// changed it (app/MonkeySaveLog.h); one run of each seed not killed gives every state in order.
// After a kill the file must hold the last state the killed run had written, or the next one
// of the run not killed (the change then in flight), and nothing else.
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

#include "MonkeySaveLog.h"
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
    for (const char* table : {"playerVirtue", "passData", "keyAndValue"}) {
        if (one(db, std::string("select count(*) from sqlite_master where type = 'table' and name = '") +
                        table + "'") != "1")
            continue;
        ++s.tables;
        s.counts[table] = std::atoi(one(db, std::string("select count(*) from ") + table).c_str());
    }
    // As the monkey writes them, so that the two compare.
    s.rows = saveContents(db);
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
    std::string states;  // what the child wrote on its descriptor 3 (the monkey's save states)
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

// Runs argv with stdout and descriptor 3 captured, watching `dataDir` for journals, and kills it
// as planned.
Run runChild(const std::vector<std::string>& args, const std::string& dataDir, KillPlan plan) {
    int out[2], states[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(states, O_CLOEXEC) != 0) std::abort();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, dataDir.c_str(), IN_CREATE) < 0) std::abort();
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        // Every descriptor made here closes at exec; the three kept are copies without that.
        dup2(out[1], 1);
        int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (devnull >= 0) dup2(devnull, 2);
        if (states[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(states[1], 3);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(states[1]);
    Run run;
    auto readAll = [](int fd, std::string& into) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, size_t(n));
    };
    std::thread reader([&] { readAll(out[0], run.output); });
    std::thread stateReader([&] { readAll(states[0], run.states); });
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
    stateReader.join();
    close(out[0]);
    close(states[0]);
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

// ---- the monkey ---------------------------------------------------------------------------

// The save's contents, table by table, as rows of text (keyAndValue as key -> value).
struct Contents {
    std::map<std::string, std::vector<std::string>> tables;
    std::map<std::string, std::string> counters;
};

Contents parseContents(const std::string& text) {
    Contents c;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::vector<std::string>& rows = c.tables[line.substr(0, colon)];
        for (size_t at = colon + 1; at <= line.size();) {
            size_t next = line.find(';', at);
            if (next == std::string::npos) next = line.size();
            rows.push_back(line.substr(at, next - at));
            at = next + 1;
        }
        if (line.compare(0, colon, "keyAndValue") == 0)
            for (const std::string& row : rows)
                if (const size_t comma = row.find("','"); comma != std::string::npos)
                    c.counters[row.substr(1, comma - 1)] = row.substr(comma + 3, row.size() - comma - 4);
    }
    return c;
}

// What kind of write made `next` of `prev`: told by what changed and by what was in front.
std::string kindOfChange(const std::string& prev, const MonkeySaveRecord& next) {
    if (prev.empty()) return "first run";
    if (next.phase == "clock") return "stamina tick";
    if (next.phase == "exit") return "at exit";
    Contents a = parseContents(prev), b = parseContents(next.contents);
    auto counter = [](const Contents& c, const char* key) {
        auto it = c.counters.find(key);
        return it == c.counters.end() ? 0LL : std::atoll(it->second.c_str());
    };
    const bool lottery = next.front.find("lottery") != std::string::npos;
    if (a.tables["passData"] != b.tables["passData"]) return "level won";
    if (counter(a, "unlockChapter") != counter(b, "unlockChapter")) return "chapter unlocked";
    if (a.tables["playerVirtue"] != b.tables["playerVirtue"]) {
        if (lottery) return "lottery";
        return counter(a, "coin") != counter(b, "coin") ? "purchase" : "equip";
    }
    if (lottery && counter(a, "coin") != counter(b, "coin")) return "lottery";
    if (counter(b, "bodyPowerNum") < counter(a, "bodyPowerNum")) return "stamina spent";
    if (counter(b, "coin") > counter(a, "coin")) return "coins rewarded";
    if (counter(b, "bodyPowerNum") > counter(a, "bodyPowerNum")) return "stamina bought";
    std::string keys;
    for (const auto& [key, value] : b.counters)
        if (a.counters[key] != value) keys += (keys.empty() ? "" : ",") + key;
    return "other (" + keys + ")";
}

struct MonkeyReference {
    unsigned seed = 0;
    std::vector<MonkeySaveRecord> states;  // every change, in order
    std::vector<std::string> kinds;        // of each change
    std::chrono::microseconds time{};
    int journals = 0;
};

std::vector<std::string> monkeyArgs(const std::string& jumpgame, const std::string& replays, unsigned seed,
                                    unsigned frames, const std::string& dir) {
    return {jumpgame,        "--headless",
            "--monkey",      std::to_string(seed),
            "--frames",      std::to_string(frames),
            "--data-dir",    dir,
            "--replays",     replays,
            "--save-states", "/dev/fd/3"};
}

bool journalLeft(const std::string& dir) {
    std::error_code ec;
    return fs::file_size(dir + "/" + kSave + "-journal", ec) > 0 && !ec;
}

int runMonkeyKills(const std::string& self, const std::string& jumpgame, const std::string& replays,
                   const std::string& work, const std::vector<unsigned>& seeds, unsigned frames, int kills,
                   unsigned seed) {
    auto fresh = [&](const std::string& name) {
        const std::string dir = work + "/" + name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    };
    // What a start of the game makes of an empty folder.
    std::string firstRun;
    {
        const std::string dir = fresh("first-run");
        runChild({self, "start", dir}, dir, KillPlan{});
        firstRun = readState(dir + "/" + kSave).rows;
    }
    std::vector<MonkeyReference> references;
    std::map<std::string, int> changes;  // the kinds of change of the runs not killed
    for (unsigned monkey : seeds) {
        const std::string dir = fresh("reference");
        const auto t0 = std::chrono::steady_clock::now();
        Run r = runChild(monkeyArgs(jumpgame, replays, monkey, frames, dir), dir, KillPlan{});
        MonkeyReference ref;
        ref.seed = monkey;
        ref.time =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
        ref.journals = r.journals;
        ref.states = parseMonkeySaveLog(r.states);
        if (r.status != 0 || ref.states.empty()) {
            std::fprintf(stderr, "the monkey's seed %u did not run through (status %d, %zu save states)\n",
                         monkey, r.status, ref.states.size());
            return 1;
        }
        // A write after the last frame (none is known) is a change like any other.
        const std::string last = readState(dir + "/" + kSave).rows;
        if (last != ref.states.back().contents) ref.states.push_back({frames + 1, "exit", "exit", last});
        std::string prev;
        for (const MonkeySaveRecord& state : ref.states) {
            ref.kinds.push_back(kindOfChange(prev, state));
            ++changes[ref.kinds.back()];
            prev = state.contents;
        }
        std::printf("monkey seed %u: %zu changes of the save in %u frames, %d write transactions, %lld ms:",
                    monkey, ref.states.size(), frames, ref.journals, (long long)(ref.time.count() / 1000));
        for (size_t i = 0; i < ref.states.size(); ++i)
            std::printf("%s %s %u", i ? "," : "", ref.kinds[i].c_str(), ref.states[i].frame);
        std::printf("\n");
        references.push_back(std::move(ref));
    }

    Tally tally;
    std::map<std::string, int> byWrite;  // the change in flight at the kill, and what became of it
    int midWrite = 0;
    std::mt19937 random(seed);
    for (int k = 0; tally.kills < kills && k < 4 * kills; ++k) {
        const MonkeyReference& ref = references[size_t(k) % references.size()];
        const std::string dir = fresh("killed");
        const std::string path = dir + "/" + kSave;
        // Half the kills come a moment (up to 3 ms) after a write transaction began, the others
        // at any time of the run.
        KillPlan plan;
        if (k / int(references.size()) % 2 == 0 && ref.journals > 0) {
            plan.journal = 1 + int(random() % unsigned(ref.journals));
            plan.after = std::chrono::microseconds(random() % 3000);
        } else {
            plan.after = std::chrono::microseconds(random() % uint64_t(ref.time.count() + 1));
        }
        Run r = runChild(monkeyArgs(jumpgame, replays, ref.seed, frames, dir), dir, plan);
        if (!r.killed) {
            ++tally.finished;
            continue;
        }
        ++tally.kills;
        const std::string where = "monkey seed " + std::to_string(ref.seed) + " killed";
        const std::vector<MonkeySaveRecord> shown = parseMonkeySaveLog(r.states);
        size_t differs = 0;
        while (differs < shown.size() && differs < ref.states.size() &&
               shown[differs].contents == ref.states[differs].contents)
            ++differs;
        if (differs < shown.size()) {
            std::string what = where + ": its run wrote other save states than the run not killed: state " +
                               std::to_string(differs) + " (frame " + std::to_string(shown[differs].frame) +
                               ", " + shown[differs].phase + ", " + shown[differs].front + ")";
            if (differs < ref.states.size()) {
                const std::string& a = ref.states[differs].contents;
                const std::string& b = shown[differs].contents;
                size_t at = 0;
                while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
                const size_t from = at < 60 ? 0 : at - 60;
                what += " against frame " + std::to_string(ref.states[differs].frame) + " (" +
                        ref.states[differs].phase + "): ..." + a.substr(from, 120) + " | ..." +
                        b.substr(from, 120);
            }
            fail(tally, what);
            continue;
        }
        const bool inWrite = journalLeft(dir);
        const FileState s = readState(path);
        if (!checkSound(tally, s, path)) continue;
        const std::string lastShown = shown.empty() ? std::string() : shown.back().contents;
        const size_t next = shown.size();
        const bool landed = next < ref.states.size() && s.rows == ref.states[next].contents;
        if (s.rows != lastShown && !landed) {
            std::string what = where + " after " + std::to_string(shown.size()) + " changes shown";
            if (!shown.empty()) what += " (the last at frame " + std::to_string(shown.back().frame) + ")";
            if (next < ref.states.size())
                what +=
                    ", the next a " + ref.kinds[next] + " at frame " + std::to_string(ref.states[next].frame);
            fail(tally, what + ": the file holds another state");
            continue;
        }
        const std::string found = s.rows.empty()                          ? "monkey: before any table"
                                  : s.rows == ref.states.front().contents ? "monkey: first run"
                                  : landed ? "monkey: the change in flight, landed"
                                           : "monkey: last change shown";
        ++tally.found[found];
        midWrite += inWrite;
        if (next < ref.states.size())
            ++byWrite[ref.kinds[next] + (landed    ? ": landed"
                                         : inWrite ? ": killed inside it, rolled back"
                                                   : ": not begun or not yet committed")];
        checkRestart(tally, self, dir, firstRun);
    }

    std::printf(
        "save kill harness (monkey): %d runs killed with SIGKILL (%d finished before their kill), seed %u,"
        " monkey seeds",
        tally.kills, tally.finished, seed);
    for (unsigned m : seeds) std::printf(" %u", m);
    std::printf(", %u frames each\n", frames);
    std::printf("changes of the save in the runs not killed:\n");
    for (const auto& [what, n] : changes) std::printf("  %-40s %d\n", what.c_str(), n);
    std::printf("what the killed files held:\n");
    for (const auto& [what, n] : tally.found) std::printf("  %-40s %d\n", what.c_str(), n);
    std::printf("  (killed inside a write transaction: %d)\n", midWrite);
    std::printf("the change in flight at the kill:\n");
    for (const auto& [what, n] : byWrite) std::printf("  %-62s %d\n", what.c_str(), n);
    if (tally.failures) {
        std::printf("%d FAILURES\n", tally.failures);
        return 1;
    }
    std::printf(
        "every killed file was sound, held 27, 76 and 11 rows (or none yet), held the last change shown or"
        " the one in flight, and was kept as it was by the next start\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "drive") == 0)
        return drive(argv[2], unsigned(std::atoi(argv[3])), 40);
    if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return start(argv[2]);

    std::string jumpgame, replays, work;
    int kills = 100;
    unsigned seed = 1;
    std::vector<unsigned> monkeySeeds;
    unsigned frames = 3000;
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
        else if (a == "--frames")
            frames = unsigned(std::atoi(argv[i + 1]));
        else if (a == "--monkey")
            for (const char* p = argv[i + 1]; *p;) {
                char* end = nullptr;
                monkeySeeds.push_back(unsigned(std::strtoul(p, &end, 10)));
                if (end == p) {
                    monkeySeeds.clear();
                    kills = 0;  // a list of seeds it cannot read: the usage
                    break;
                }
                p = *end == ',' ? end + 1 : end;
            }
    }
    if (jumpgame.empty() || replays.empty() || kills <= 0 || frames == 0) {
        std::fprintf(stderr,
                     "usage: %s --jumpgame EXE --replays DIR [--kills N] [--seed S] [--work DIR]"
                     " [--monkey SEED,SEED,... [--frames N]]\n",
                     argv[0]);
        return 2;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (work.empty()) {
        // On a disk rather than in memory: the commits' fsyncs make the moments a kill can land
        // inside a write long enough to be hit.
        std::string tmpl = (fs::temp_directory_path() / "jumpgame-kill-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return 2;
        work = tmpl;
    }
    if (!monkeySeeds.empty()) {
        const int rc = runMonkeyKills(self, jumpgame, fs::absolute(replays).string(), work, monkeySeeds,
                                      frames, kills, seed);
        fs::remove_all(work);
        return rc;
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
