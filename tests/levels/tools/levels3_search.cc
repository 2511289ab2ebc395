// Replay search and trace for level authors, in process (no game start per try), so a search
// tries a few hundred runs a second. Not part of the tests: build it on demand with
//
//   cmake --build build --target levels3_search
//
// and run it from anywhere:
//
//   build/tests/levels3_search trace LEVEL REPLAY [EVERY]
//       plays REPLAY on LEVEL and prints, every EVERY frames (default 10) and whenever something
//       happens (a star, a key, a death, a door, the result), the stars taken and every
//       player's status, position and key.
//   build/tests/levels3_search time REPEAT REPLAY...
//       plays each replay (on the level of its "level" line, to its last frame) REPEAT times and
//       prints the simulated time against the wall time, level building included.
//   build/tests/levels3_search search LEVEL SEED.replay OUT.replay [--tries N] [--seed S]
//                                     [--goal X,Y]... [--from F] [--end F]
//       a random hill climb over key holds from SEED (a first guess): moving a hold's ends,
//       adding or removing a jump, a walk or a pause, shifting every later event. A run scores
//       by its result, its stars, the players that went through doors (once every goal is
//       reached; before, an entry counts as a lost player) and how close a living player came
//       to the next --goal point (game pixels, y up; the goals are taken in order:
//       put them on the stars, keys and doors along the intended path). --from F keeps every
//       hold that ends before frame F as it is (the part of the run already settled). The best
//       replay is
//       written with its "level" line, an "end" line a second after the win and
//       "expect won stars 3" when it wins with three stars; exit 1 when it does not.
//
// The files of the game are found in the build's asset folder and in assets/, as in the tests.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/core/Director.h"
#include "game/DoorManager.h"
#include "game/DoorObject.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/PlayerManager.h"
#include "game/replay/Replay.h"
#include "tools/headless/HeadlessGame.h"

namespace {

constexpr float kDt = 1.f / 60.f;
enum Key { kLeft, kRight, kJump };
const char* const kKeyNames[] = {"left", "right", "jump"};
const eng::KeyCode kKeyCodes[] = {eng::KeyCode::LEFT_ARROW, eng::KeyCode::RIGHT_ARROW,
                                  eng::KeyCode::UP_ARROW};

struct Hold {
    int key;
    int first;  // frame of the key down
    int last;   // frame of the key up
};

struct Event {
    int frame;
    bool down;
    int key;
};

// Holds of one key that overlap or touch are merged, so the events alternate down, up.
std::vector<Event> eventsOf(const std::vector<Hold>& holds) {
    std::vector<Event> out;
    for (int key = 0; key < 3; ++key) {
        std::vector<Hold> mine;
        for (const Hold& h : holds)
            if (h.key == key) mine.push_back(h);
        std::sort(mine.begin(), mine.end(), [](const Hold& a, const Hold& b) { return a.first < b.first; });
        std::vector<Hold> merged;
        for (const Hold& h : mine) {
            if (!merged.empty() && h.first <= merged.back().last + 1)
                merged.back().last = std::max(merged.back().last, h.last);
            else
                merged.push_back(h);
        }
        for (const Hold& h : merged) {
            out.push_back({h.first, true, key});
            out.push_back({h.last, false, key});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        return a.down < b.down;  // releases first within a frame
    });
    return out;
}

struct PlayerState {
    int status = 0;
    float x = 0, y = 0;
    std::string key;
};

struct Snapshot {
    int stars = 0;
    int entered = 0;  // door entries so far
    LevelResult result = LevelResult::Playing;
    std::vector<PlayerState> players;
};

// Players the exit doors still wait for.
int doorsRemaining(GameLayer* layer) {
    int remaining = 0;
    if (!layer || !layer->getDoorManager()) return 0;
    for (DoorObject* door : layer->getDoorManager()->getDoorVec()) remaining += door->getNeedPlayerEnterNum();
    return remaining;
}

Snapshot snapshot() {
    Snapshot s;
    Global* hub = Global::getInstance();
    s.stars = hub->passStarNum;
    if (hub->gameScene) s.result = hub->gameScene->getLevelOutcome().result;
    GameLayer* layer = hub->gameLayer;
    s.entered = -doorsRemaining(layer);  // made a count of entries by run()
    if (layer && layer->getPlayerManager()) {
        for (GamePlayer* p : layer->getPlayerManager()->getPlayerVector()) {
            PlayerState ps;
            ps.status = int(p->getStatus());
            const eng::Vec2 at = p->getPixelPosition();
            ps.x = at.x;
            ps.y = at.y;
            ps.key = p->getPlayerKeyType();
            s.players.push_back(ps);
        }
    }
    return s;
}

struct Goal {
    float x, y;
};

struct RunScore {
    double score = -1e18;
    bool won = false;
    int stars = 0;
    int winFrame = 0;
    bool failed = false;
};

// Plays the holds up to `end` frames and scores the run.
RunScore run(int level, const std::vector<Hold>& holds, int end, const std::vector<Goal>& goals,
             bool trace = false, int every = 10) {
    RunScore r;
    if (!headless::startLevel(level)) return r;
    const std::vector<Event> events = eventsOf(holds);
    auto* director = eng::Director::getInstance();
    size_t next = 0;
    size_t goal = 0;
    double bestDist = 1e9;
    Snapshot last = snapshot();
    const int remainingAtStart = -last.entered;
    last.entered = 0;
    int playersAtStart = int(last.players.size());
    for (int frame = 1; frame <= end; ++frame) {
        while (next < events.size() && events[next].frame == frame) {
            director->queueKey(kKeyCodes[events[next].key], events[next].down);
            if (trace)
                std::printf("%5d   key %s %s\n", frame, events[next].down ? "down" : "up",
                            kKeyNames[events[next].key]);
            ++next;
        }
        director->stepFrame(kDt);
        Snapshot s = snapshot();
        s.entered += remainingAtStart;
        // The goals: the closest a living player came to the next one; reaching it moves on.
        while (goal < goals.size()) {
            double d = 1e9;
            for (const PlayerState& p : s.players)
                if (p.status == 1)
                    d = std::min(d, double(std::hypot(p.x - goals[goal].x, p.y - goals[goal].y)));
            if (d < 30.0) {
                ++goal;
                bestDist = 1e9;
                continue;
            }
            bestDist = std::min(bestDist, d);
            break;
        }
        bool changed = s.stars != last.stars || s.entered != last.entered || s.result != last.result ||
                       s.players.size() != last.players.size();
        for (size_t i = 0; !changed && i < s.players.size(); ++i)
            changed =
                s.players[i].status != last.players[i].status || s.players[i].key != last.players[i].key;
        if (trace && (changed || frame % every == 0)) {
            std::printf("%5d stars %d entered %d goal %zu%s", frame, s.stars, s.entered, goal,
                        s.result == LevelResult::Won      ? " WON"
                        : s.result == LevelResult::Failed ? " FAILED"
                                                          : "");
            for (const PlayerState& p : s.players)
                std::printf(" | s%d %.0f,%.0f%s%s", p.status, p.x, p.y, p.key == "no" ? "" : " ",
                            p.key == "no" ? "" : p.key.c_str());
            std::printf("\n");
        }
        last = s;
        if (s.result == LevelResult::Won) {
            r.won = true;
            r.stars = s.stars;
            r.winFrame = frame;
            r.score = 1e7 + 1e6 * s.stars - frame;
            return r;
        }
        if (s.result == LevelResult::Failed) {
            r.failed = true;
            r.winFrame = frame;  // the frame of the decision either way
            break;
        }
    }
    int alive = 0;
    for (const PlayerState& p : last.players) alive += p.status == 1;
    r.stars = last.stars;
    // A player that went through a door before every goal was reached may have left the others
    // stuck (a door for two, a key still to bring): it counts as lost until the goals are done.
    const bool goalsDone = goal >= goals.size();
    const double entered = goalsDone ? last.entered : 0;
    const double lostPlayers = playersAtStart - alive - entered;
    r.score = 1e5 * last.stars + 3e4 * entered + 2e4 * double(goal) - 2e4 * lostPlayers -
              (goal < goals.size() ? std::min(bestDist, 5000.0) * 5.0 : 0.0);
    return r;
}

struct ReplayText {
    int level = 0;
    int end = 0;
    std::vector<Hold> holds;
};

std::optional<ReplayText> readReplay(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    ReplayText r;
    int downAt[3] = {-1, -1, -1};
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        if (w[0] == "level" && w.size() == 2) {
            r.level = std::atoi(w[1].c_str());
        } else if (w[0] == "end" && w.size() == 2) {
            r.end = std::atoi(w[1].c_str());
        } else if (w.size() == 4 && w[1] == "key") {
            const int frame = std::atoi(w[0].c_str());
            int key = -1;
            for (int k = 0; k < 3; ++k)
                if (w[3] == kKeyNames[k]) key = k;
            if (key < 0) continue;
            if (w[2] == "down") {
                if (downAt[key] < 0) downAt[key] = frame;
            } else if (downAt[key] >= 0) {
                r.holds.push_back({key, downAt[key], frame});
                downAt[key] = -1;
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        if (downAt[k] >= 0) r.holds.push_back({k, downAt[k], std::max(r.end, downAt[k] + 1)});
    return r;
}

void writeReplay(const std::string& path, int level, const std::vector<Hold>& holds, int end,
                 const std::string& comment, const char* expect) {
    std::ofstream out(path);
    if (!comment.empty()) out << "# " << comment << "\n";
    out << "level " << level << "\n";
    for (const Event& e : eventsOf(holds))
        out << e.frame << " key " << (e.down ? "down" : "up") << " " << kKeyNames[e.key] << "\n";
    if (expect) out << expect << "\n";
    out << "end " << end << "\n";
}

// Changes one thing of the holds, none of it before frame `from` (the part already settled).
std::vector<Hold> mutate(const std::vector<Hold>& holds, int end, int from, std::mt19937& rng) {
    std::vector<Hold> h;
    std::vector<Hold> fixed;
    for (const Hold& x : holds) (x.last < from ? fixed : h).push_back(x);
    auto done = [&fixed, from](std::vector<Hold> changed) {
        for (Hold& x : changed) {
            if (x.first < from && x.last < from) x.last = from;
        }
        changed.insert(changed.end(), fixed.begin(), fixed.end());
        return changed;
    };
    auto pick = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(rng);
    };
    const int op = pick(0, 99);
    if (op < 40 && !h.empty()) {
        Hold& x = h[size_t(pick(0, int(h.size()) - 1))];
        const int spread = pick(0, 3) == 0 ? 30 : 8;
        if (pick(0, 1) && x.first >= from)
            x.first = std::max(from, x.first + pick(-spread, spread));
        else
            x.last = x.last + pick(-spread, spread);
        if (x.last <= x.first) x.last = x.first + 1;
    } else if (op < 55) {
        const int a = pick(from, end - 10);
        h.push_back({kJump, a, a + pick(2, 14)});
    } else if (op < 63) {
        std::vector<size_t> jumps;
        for (size_t i = 0; i < h.size(); ++i)
            if (h[i].key == kJump && h[i].first >= from) jumps.push_back(i);
        if (!jumps.empty()) h.erase(h.begin() + long(jumps[size_t(pick(0, int(jumps.size()) - 1))]));
    } else if (op < 71) {
        const int a = pick(from, end - 10);
        h.push_back({pick(0, 1) ? kLeft : kRight, a, a + pick(3, 40)});
    } else if (op < 78) {
        std::vector<size_t> walks;
        for (size_t i = 0; i < h.size(); ++i)
            if (h[i].key != kJump && h[i].first >= from) walks.push_back(i);
        if (!walks.empty()) h.erase(h.begin() + long(walks[size_t(pick(0, int(walks.size()) - 1))]));
    } else if (op < 86) {
        // A pause in a walk.
        std::vector<size_t> walks;
        for (size_t i = 0; i < h.size(); ++i)
            if (h[i].key != kJump && h[i].last - std::max(h[i].first, from) > 12) walks.push_back(i);
        if (!walks.empty()) {
            const Hold x = h[walks[size_t(pick(0, int(walks.size()) - 1))]];
            h.erase(std::find_if(h.begin(), h.end(), [&x](const Hold& y) {
                return y.key == x.key && y.first == x.first && y.last == x.last;
            }));
            const int cut = pick(std::max(x.first, from) + 4, x.last - 4);
            h.push_back({x.key, x.first, cut});
            h.push_back({x.key, cut + pick(2, 30), x.last});
        }
    } else {
        // Everything from a frame on happens a little earlier or later.
        const int at = pick(from, end - 10);
        const int by = pick(-20, 20);
        for (Hold& x : h) {
            if (x.first >= at) x.first = std::max(from, x.first + by);
            if (x.last >= at) x.last = std::max(x.first + 1, x.last + by);
        }
    }
    h = done(std::move(h));
    // Every hold lasts at least a frame and ends before the run does.
    h.erase(std::remove_if(h.begin(), h.end(),
                           [end](const Hold& x) { return x.last <= x.first || x.first >= end; }),
            h.end());
    for (Hold& x : h) x.last = std::min(x.last, end);
    return h;
}

int usage() {
    std::fprintf(stderr,
                 "usage: levels3_search trace LEVEL REPLAY [EVERY]\n"
                 "       levels3_search search LEVEL SEED.replay OUT.replay [--tries N] [--seed S] "
                 "[--goal X,Y]... [--from F] [--end F]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3) return usage();
    headless::Game game("levels3-search", std::getenv("LEVELS3_LOG") ? headless::kLog : 0);
    if (!game.ready()) return 2;

    if (args[0] == "time") {
        const int repeat = std::max(1, std::atoi(args[1].c_str()));
        double simulated = 0, wall = 0;
        for (size_t i = 2; i < args.size(); ++i) {
            auto replay = Replay::load(std::filesystem::absolute(args[i]).string());
            if (!replay) return 1;
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < repeat; ++k) {
                if (!headless::startLevel(replay->level())) return 1;
                auto* director = eng::Director::getInstance();
                for (unsigned f = 1; f <= replay->lastFrame(); ++f) {
                    replay->queueFrame(f);
                    director->stepFrame(kDt);
                }
            }
            const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double sim = double(replay->lastFrame()) * kDt * repeat;
            std::printf("%s: %.1f s simulated in %.3f s (%s)\n", args[i].c_str(), sim, w,
                        Replay::resultLine().c_str());
            simulated += sim;
            wall += w;
        }
        std::printf("total: %.1f s simulated in %.3f s wall, %.0f times real time\n", simulated, wall,
                    simulated / wall);
        return 0;
    }
    const int level = std::atoi(args[1].c_str());
    auto seedReplay = readReplay(args[2]);
    if (!seedReplay) {
        std::fprintf(stderr, "levels3_search: cannot read %s\n", args[2].c_str());
        return 1;
    }
    int rc = 0;
    if (args[0] == "trace") {
        const int every = args.size() > 3 ? std::atoi(args[3].c_str()) : 10;
        const int end = seedReplay->end > 0 ? seedReplay->end : 1200;
        RunScore r = run(level, seedReplay->holds, end, {}, true, std::max(1, every));
        std::printf("result %s stars %d frame %d\n",
                    r.won      ? "won"
                    : r.failed ? "failed"
                               : "playing",
                    r.stars, r.winFrame);
    } else if (args[0] == "search" && args.size() >= 4) {
        int tries = 4000;
        int from = 1;
        unsigned seed = 1;
        int end = seedReplay->end > 0 ? seedReplay->end : 1200;
        std::vector<Goal> goals;
        for (size_t i = 4; i + 1 < args.size(); i += 2) {
            if (args[i] == "--tries")
                tries = std::atoi(args[i + 1].c_str());
            else if (args[i] == "--seed")
                seed = unsigned(std::atoi(args[i + 1].c_str()));
            else if (args[i] == "--from")
                from = std::max(1, std::atoi(args[i + 1].c_str()));
            else if (args[i] == "--end")
                end = std::atoi(args[i + 1].c_str());
            else if (args[i] == "--goal") {
                Goal g{};
                if (std::sscanf(args[i + 1].c_str(), "%f,%f", &g.x, &g.y) != 2) return usage();
                goals.push_back(g);
            } else
                return usage();
        }
        std::mt19937 rng(seed);
        std::vector<Hold> best = seedReplay->holds;
        RunScore bestScore = run(level, best, end, goals);
        for (int t = 0; t < tries && !(bestScore.won && bestScore.stars == 3); ++t) {
            std::vector<Hold> candidate = mutate(best, end, from, rng);
            RunScore s = run(level, candidate, end, goals);
            if (s.score >= bestScore.score) {
                best = std::move(candidate);
                bestScore = s;
            }
            if (t % 500 == 0)
                std::printf("try %d: best score %.0f won %d stars %d\n", t, bestScore.score, bestScore.won,
                            bestScore.stars);
        }
        // Shorten: drop holds that the win does not need.
        if (bestScore.won && bestScore.stars == 3) {
            for (size_t i = best.size(); i-- > 0;) {
                std::vector<Hold> shorter = best;
                shorter.erase(shorter.begin() + long(i));
                RunScore s = run(level, shorter, end, goals);
                if (s.won && s.stars == 3) {
                    best = shorter;
                    bestScore = s;
                }
            }
        }
        std::printf("best: won %d stars %d frame %d\n", bestScore.won, bestScore.stars, bestScore.winFrame);
        const bool good = bestScore.won && bestScore.stars == 3;
        if (good) {
            // Nothing after the win matters: the replay ends half a second later.
            const int win = bestScore.winFrame;
            best.erase(
                std::remove_if(best.begin(), best.end(), [win](const Hold& x) { return x.first >= win; }),
                best.end());
            for (Hold& x : best) x.last = std::min(x.last, win);
        }
        writeReplay(args[3], level, best, good ? bestScore.winFrame + 30 : end,
                    "Level " + std::to_string(level) + ". Found with tests/levels/tools/levels3_search.cc.",
                    good ? "expect won stars 3" : nullptr);
        rc = good ? 0 : 1;
    } else {
        rc = usage();
    }
    return rc;
}
