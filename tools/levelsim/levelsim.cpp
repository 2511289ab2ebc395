// levelsim: the headless level simulation as a server for the replay search
// (tests/levels/tools/find_replay.py). It plays a level exactly as `jumpgame --headless
// --replay` does and answers branch requests: play a prefix of input once, then, for each of
// several continuations, fork a copy of the whole process at the end of the prefix, play the
// continuation in the copy and report the level's state at the frames asked for. A fork is the
// checkpoint: the prefix is never played twice within one request.
//
//   levelsim LEVEL            (reads requests on standard input, answers on standard output)
//
// Request (replay event lines as in docs/replay-format.md, frames counted from 1):
//   prefix P                  the prefix covers frames 1..P (P may be 0)
//   <event lines, frames <= P>
//   seg R1 R2 ... Rk          a continuation reported after frames R1 < R2 < ... (all > P)
//   <event lines, frames P+1..Rk>
//   ...more seg blocks...
//   go
// Answer: one line per report, "R <seg index> <frame> <state as JSON>", then "done".
// The state: outcome, stars taken, each player (status, position, speed, on ground, key,
// reversed), what is left of stars, keys and locked doors, each exit door's remaining count,
// switches pressed, block and moving terrain positions. A continuation stops early (and
// reports that frame) once the level is decided.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Global.h"
#include "engine/core/Director.h"
#include "game/AwardManager.h"
#include "game/DoorManager.h"
#include "game/DoorObject.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/KeyAward.h"
#include "game/MoveObstacle.h"
#include "game/MoveableObstacle.h"
#include "game/MoveableObstacleManager.h"
#include "game/MoveableSwitch.h"
#include "game/MoveableSwitchManager.h"
#include "game/NeedKeysDoor.h"
#include "game/ObstacleManager.h"
#include "game/PlayerManager.h"
#include "game/StarAward.h"
#include "game/replay/Replay.h"
#include "tools/headless/HeadlessGame.h"

namespace {

constexpr float kDt = 1.f / 60.f;

struct Segment {
    std::vector<unsigned> reports;
    std::string events;  // replay event lines
};

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    return text;
}

std::string point(const eng::Vec2& p) {
    return "[" + number(p.x) + "," + number(p.y) + "]";
}

std::string stateJson() {
    Global* hub = Global::getInstance();
    GameLayer* layer = hub->gameLayer;
    std::string out = "{";
    const LevelOutcome outcome = hub->gameScene ? hub->gameScene->getLevelOutcome() : LevelOutcome{};
    out += "\"outcome\":\"";
    out += outcome.result == LevelResult::Won      ? "won"
           : outcome.result == LevelResult::Failed ? "failed"
                                                   : "playing";
    out += "\",\"starsTaken\":" + std::to_string(hub->passStarNum);
    if (!layer) return out + "}";
    out += ",\"players\":[";
    bool first = true;
    for (GamePlayer* p : layer->getPlayerManager()->getPlayerVector()) {
        if (!first) out += ",";
        first = false;
        eng::Vec2 v;
        if (b2Body* body = p->getB2Body()) v = {body->GetLinearVelocity().x, body->GetLinearVelocity().y};
        out += "{\"name\":\"" + p->getName() + "\",\"status\":" + std::to_string(int(p->getStatus())) +
               ",\"pos\":" + point(p->getPixelPosition()) + ",\"vel\":" + point(v) +
               ",\"ground\":" + (p->isOnGround() ? "true" : "false") + ",\"key\":\"" + p->getPlayerKeyType() +
               "\",\"reversed\":" + (p->getIsPlayerReversedMoveForHorizontal() ? "true" : "false") + "}";
    }
    out += "],\"stars\":[";
    first = true;
    for (StarAward* s : layer->getAwardManager()->getStarAwardVec()) {
        if (s->getStatus() != 1) continue;
        out += (first ? "" : ",") + point(s->getPosition());
        first = false;
    }
    out += "],\"keys\":[";
    first = true;
    for (KeyAward* k : layer->getAwardManager()->getKeyAwardVec()) {
        if (k->getStatus() != 1) continue;
        out += std::string(first ? "" : ",") + "{\"type\":\"" + k->getKeyType() +
               "\",\"pos\":" + point(k->getPosition()) + "}";
        first = false;
    }
    out += "],\"keyDoors\":[";
    first = true;
    for (NeedKeysDoor* d : layer->getDoorManager()->getKeyDoorVec()) {
        if (d->getStatus() != 1) continue;
        out += std::string(first ? "" : ",") + "{\"type\":\"" + d->getKeyType() +
               "\",\"pos\":" + point(d->getPosition()) + "}";
        first = false;
    }
    out += "],\"doors\":[";
    first = true;
    for (DoorObject* d : layer->getDoorManager()->getDoorVec()) {
        out += std::string(first ? "" : ",") + "{\"pos\":" + point(d->getPosition()) +
               ",\"remaining\":" + std::to_string(d->getNeedPlayerEnterNum()) + "}";
        first = false;
    }
    out += "],\"switches\":[";
    first = true;
    for (MoveableSwitch* s : layer->getMoveableSwitchManager()->getSwitchVec()) {
        out += std::string(first ? "" : ",") + (s->isPressed() ? "true" : "false");
        first = false;
    }
    out += "],\"blocks\":[";
    first = true;
    for (MoveableObstacle* b : layer->getMoveabaleObstacleMng()->getMoveObstacle()) {
        const b2Vec2 p = b->getB2Body() ? b->getB2Body()->GetPosition() : b2Vec2(0.f, 0.f);
        out += (first ? "" : ",") + point({p.x * 32.f, p.y * 32.f});
        first = false;
    }
    out += "],\"movers\":[";
    first = true;
    for (MoveObstacle* m : layer->getObstacleManager()->getMoveObstacleVec()) {
        const b2Vec2 p = m->getB2Body() ? m->getB2Body()->GetPosition() : b2Vec2(0.f, 0.f);
        out += (first ? "" : ",") + point({p.x * 32.f, p.y * 32.f});
        first = false;
    }
    return out + "]}";
}

bool decided() {
    GameScene* scene = Global::getInstance()->gameScene;
    return scene && scene->getLevelOutcome().result != LevelResult::Playing;
}

// Plays frames from+1..to with the replay's events; stops after a frame that decides the
// level. Returns the last frame played.
unsigned playFrames(const Replay& replay, unsigned from, unsigned to) {
    auto* director = eng::Director::getInstance();
    unsigned frame = from;
    while (frame < to && !decided()) {
        ++frame;
        replay.queueFrame(frame);
        director->stepFrame(kDt);
    }
    return frame;
}

std::optional<Replay> parseEvents(int level, const std::string& events, const char* what) {
    return Replay::parse("level " + std::to_string(level) + "\n" + events, what);
}

// One request: the prefix once, then each continuation in a forked copy.
bool answer(int level, unsigned prefixEnd, const std::string& prefixEvents,
            const std::vector<Segment>& segments) {
    auto prefix = parseEvents(level, prefixEvents, "prefix");
    if (!prefix || !headless::startLevel(level)) return false;
    const unsigned reached = playFrames(*prefix, 0, prefixEnd);
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& seg = segments[i];
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            std::string out;
            auto replay = parseEvents(level, seg.events, "segment");
            if (replay) {
                unsigned frame = reached;
                for (unsigned report : seg.reports) {
                    if (decided()) break;
                    frame = playFrames(*replay, frame, report);
                    out += "R " + std::to_string(i) + " " + std::to_string(frame) + " " + stateJson() + "\n";
                }
                if (reached < prefixEnd || seg.reports.empty())
                    out += "R " + std::to_string(i) + " " + std::to_string(frame) + " " + stateJson() + "\n";
            }
            const char* p = out.data();
            size_t left = out.size();
            while (left > 0) {
                const ssize_t n = write(fds[1], p, left);
                if (n <= 0) break;
                p += n;
                left -= size_t(n);
            }
            close(fds[1]);
            _exit(replay ? 0 : 3);
        }
        close(fds[1]);
        std::string result;
        char buffer[65536];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, size_t(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        std::fwrite(result.data(), 1, result.size(), stdout);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: levelsim LEVEL (requests on standard input)\n");
        return 2;
    }
    const int level = std::atoi(argv[1]);
    const char* assets = std::getenv("JUMPGAME_ASSETS");
    headless::Game game("jumpgame-levelsim", headless::kLog | headless::kText, assets ? assets : "");
    if (!game.ready()) return 2;
    if (!headless::startLevel(level)) {
        std::fprintf(stderr, "levelsim: level %d cannot be built\n", level);
        return 1;
    }

    std::string line;
    enum class Part { None, Prefix, Segment } part = Part::None;
    unsigned prefixEnd = 0;
    std::string prefixEvents;
    std::vector<Segment> segments;
    int rc = 0;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "prefix") {
            in >> prefixEnd;
            prefixEvents.clear();
            segments.clear();
            part = Part::Prefix;
        } else if (word == "seg") {
            Segment seg;
            for (unsigned r; in >> r;) seg.reports.push_back(r);
            segments.push_back(seg);
            part = Part::Segment;
        } else if (word == "go") {
            if (!answer(level, prefixEnd, prefixEvents, segments)) std::printf("error\n");
            std::printf("done\n");
            std::fflush(stdout);
            part = Part::None;
        } else if (word == "quit") {
            break;
        } else if (!word.empty() && part == Part::Prefix) {
            prefixEvents += line + "\n";
        } else if (!word.empty() && part == Part::Segment) {
            segments.back().events += line + "\n";
        }
    }
    return rc;
}
