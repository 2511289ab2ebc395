// level_planner: plays candidate replays of a level in one process, for replay searches
// (tests/levels/tools/plan_replay.py drives it). A search tries thousands of candidates; one
// process that builds the level anew for each is about ten times faster than starting
// `jumpgame --headless` for each, and it reports what a search needs to steer by: every
// player's place, its ground contact and key at every traced frame, and the stars taken.
//
//   level_planner            reads requests on standard input, answers on standard output
//
// A request is a "run" line, the replay's lines, and "go":
//
//   run LEVEL EVERY MAXFRAMES [objects]
//   10 key down right          (any replay line; "level", "end" and "expect" lines are ignored)
//   go
//
// It plays LEVEL from frame 1 to MAXFRAMES (or 30 frames past the level's decision) and
// answers with a trace line every EVERY frames (0: none), the last frame's line, and the
// result, then a line ".". With "objects", each trace line is followed by the centres of the
// moving terrains (m), blocks (b), switch plates (s, or S while pressed) and the stars not yet
// taken (*):
//
//   t FRAME STARS NAME STATUS X Y ONGROUND KEY REVERSED|NAME ...
//   o FRAME m X Y b X Y S X Y * X Y ...
//   r won 3 412                (result, stars taken, frame of the decision or 0)
//   .
//
// A malformed replay answers "e MESSAGE" and ".". Only players still in the level are listed.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "core/Global.h"
#include "engine/core/Director.h"
#include "game/AwardManager.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/MoveObstacle.h"
#include "game/MoveableObstacle.h"
#include "game/MoveableObstacleManager.h"
#include "game/MoveableSwitch.h"
#include "game/MoveableSwitchManager.h"
#include "game/ObstacleManager.h"
#include "game/PlayerManager.h"
#include "game/StarAward.h"
#include "game/replay/Replay.h"
#include "tools/headless/HeadlessGame.h"

namespace {

constexpr float kDt = 1.f / 60.f;

void traceLine(unsigned frame) {
    std::string out = "t " + std::to_string(frame) + " " + std::to_string(Global::getInstance()->passStarNum);
    GameLayer* layer = Global::getInstance()->gameLayer;
    char buf[160];
    bool first = true;
    for (GamePlayer* p : layer->getPlayerManager()->getPlayerVector()) {
        const eng::Vec2 at = p->getPixelPosition();
        std::snprintf(buf, sizeof buf, "%s%s %d %.1f %.1f %d %s %d", first ? " " : "|", p->getName().c_str(),
                      int(p->getStatus()), double(at.x), double(at.y), p->isOnGround() ? 1 : 0,
                      p->getPlayerKeyType().c_str(), p->getIsPlayerReversedMoveForHorizontal() ? 1 : 0);
        out += buf;
        first = false;
    }
    std::puts(out.c_str());
}

// The moving parts: each moving terrain's and each block's centre in pixels.
void objectLine(unsigned frame) {
    GameLayer* layer = Global::getInstance()->gameLayer;
    std::string out = "o " + std::to_string(frame);
    char buf[64];
    auto add = [&](const char* kind, b2Body* body) {
        const b2Vec2 p = body->GetPosition();
        std::snprintf(buf, sizeof buf, " %s %.1f %.1f", kind, double(p.x * 32.f), double(p.y * 32.f));
        out += buf;
    };
    for (MoveObstacle* m : layer->getObstacleManager()->getMoveObstacleVec()) add("m", m->getB2Body());
    for (MoveableObstacle* b : layer->getMoveabaleObstacleMng()->getMoveObstacle()) add("b", b->getB2Body());
    for (MoveableSwitch* s : layer->getMoveableSwitchManager()->getSwitchVec())
        add(s->isPressed() ? "S" : "s", s->getPlateBody());
    for (StarAward* star : layer->getAwardManager()->getStarAwardVec()) {
        std::snprintf(buf, sizeof buf, " * %.1f %.1f", double(star->getPositionX()),
                      double(star->getPositionY()));
        out += buf;
    }
    std::puts(out.c_str());
}

const char* resultWord(LevelResult r) {
    switch (r) {
        case LevelResult::Won:
            return "won";
        case LevelResult::Failed:
            return "failed";
        default:
            return "playing";
    }
}

void run(int level, unsigned every, unsigned maxFrames, bool objects, const std::string& text) {
    std::optional<Replay> replay = Replay::parse(text, "request");
    if (!replay) {
        std::puts("e the replay does not parse");
        return;
    }
    if (!headless::startLevel(level)) {
        std::puts("e the level cannot be built");
        return;
    }
    auto* director = eng::Director::getInstance();
    unsigned decided = 0, frame = 1;
    for (; frame <= maxFrames; ++frame) {
        replay->queueFrame(frame);
        director->stepFrame(kDt);
        const LevelResult r = Global::getInstance()->gameScene->getLevelOutcome().result;
        if (r != LevelResult::Playing && decided == 0) decided = frame;
        if (every && frame % every == 0) {
            traceLine(frame);
            if (objects) objectLine(frame);
        }
        if (decided && frame >= decided + 30) break;
    }
    if (frame > maxFrames) frame = maxFrames;
    traceLine(frame);
    const LevelOutcome& outcome = Global::getInstance()->gameScene->getLevelOutcome();
    std::printf("r %s %d %u\n", resultWord(outcome.result),
                outcome.result == LevelResult::Playing ? Global::getInstance()->passStarNum : outcome.stars,
                decided);
}

}  // namespace

int main() {
    headless::Game game("jumpgame-planner", headless::kLog);
    if (!game.ready()) return 2;

    std::string line;
    while (std::getline(std::cin, line)) {
        int level = 0;
        unsigned every = 0, maxFrames = 0;
        char withObjects[8] = "";
        const int n = std::sscanf(line.c_str(), "run %d %u %u %7s", &level, &every, &maxFrames, withObjects);
        if (n < 3) continue;
        std::string text;
        while (std::getline(std::cin, line) && line != "go") {
            if (line.rfind("level", 0) == 0 || line.rfind("end", 0) == 0 || line.rfind("expect", 0) == 0)
                continue;
            text += line + "\n";
        }
        run(level, every, maxFrames, std::string(withObjects) == "objects", text);
        std::puts(".");
        std::fflush(stdout);
    }
    return 0;
}
