/*
 * Turns a text script of timed input into key and touch events, and reports how a level ended in a
 * fixed wording. load finds the file and passes its text to parse, which gives either a complete
 * replay or, after logging the first bad line, nothing. queueFrame then sends the events of one
 * frame to the director; its binary search relies on parse refusing frame numbers that go down.
 * The reports read the hub and not the replay, and an expectation is checked by comparing its text
 * with the result's.
 */
#include "game/replay/Replay.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "game/GameLayer.h"
#include "game/GamePlayer.h"
#include "game/GameScene.h"
#include "game/PlayerManager.h"

namespace {

// The words of a line: runs of characters between the blanks a stream's ">>" skips (the C
// locale's spaces). A replay is read at the start of every replay run, and a string stream per
// line cost more than the rest of the parse.
std::vector<std::string> wordsOf(const std::string& line) {
    constexpr const char* kBlanks = " \t\n\v\f\r";
    std::vector<std::string> words;
    // Leading blanks are skipped here, so a line of blanks gives no words at all, which is how
    // parse recognises a line to pass over.
    size_t start = line.find_first_not_of(kBlanks);
    while (start != std::string::npos) {
        const size_t end = line.find_first_of(kBlanks, start);
        words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : line.find_first_not_of(kBlanks, end);
    }
    return words;
}

bool parseUnsigned(const std::string& word, unsigned& out) {
    // strtoul accepts a minus sign and wraps the value round, so "-1" would become a huge number;
    // signs are refused first.
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    // The conversion sets errno on overflow but does not clear it on success, so an old error has
    // to be wiped before the call.
    errno = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(word.c_str(), &end, 10);
    // A remainder such as the "x" of "12x" leaves end before the terminator and fails. The
    // comparison with UINT_MAX matters where unsigned long is wider than unsigned.
    if (errno != 0 || *end != '\0' || v > UINT_MAX) return false;
    out = unsigned(v);
    return true;
}

bool parseInt(const std::string& word, int& out) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    // Signs are allowed here, so callers that need a lower limit test it themselves, as parse does
    // for the level, the stars and the touch id.
    long v = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = int(v);
    return true;
}

bool parseFloat(const std::string& word, float& out) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(word.c_str(), &end);
    // strtof reads "nan" and "inf" as valid numbers, which would be useless as a touch position,
    // so only finite values pass.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The arrows are named for what they do in a level; the other keys a level listens to (the
// letters and Space press the same controls, Esc pauses, Enter confirms on the panels) by their
// own names, so a recorded run that used them plays back the same.
struct KeyName {
    const char* name;
    eng::KeyCode key;
};
// One table serves both directions, reading names in parse and writing them in keyName. The error
// text in parse lists the same names by hand, so a new key has to be added there too.
constexpr KeyName kKeyNames[] = {
    {"left", eng::KeyCode::LEFT_ARROW},
    {"right", eng::KeyCode::RIGHT_ARROW},
    {"jump", eng::KeyCode::UP_ARROW},
    {"down", eng::KeyCode::DOWN_ARROW},
    {"space", eng::KeyCode::SPACE},
    {"enter", eng::KeyCode::ENTER},
    {"escape", eng::KeyCode::ESCAPE},
    {"a", eng::KeyCode::A},
    {"d", eng::KeyCode::D},
    {"w", eng::KeyCode::W},
    {"s", eng::KeyCode::S},
    {"p", eng::KeyCode::P},
    {"r", eng::KeyCode::R},
};

bool keyForName(const std::string& name, eng::KeyCode& key) {
    for (const KeyName& k : kKeyNames) {
        // The comparison is exact, so "Left" is not a key. Without a match the output keeps its
        // old value.
        if (name != k.name) continue;
        key = k.key;
        return true;
    }
    return false;
}

}  // namespace

std::optional<Replay> Replay::load(const std::string& path) {
    auto* files = eng::FileUtils::getInstance();
    // The full path is asked for only when the file exists; an empty string stands for not found.
    const std::string full = files->isFileExist(path) ? files->fullPathForFilename(path) : std::string();
    if (full.empty()) {
        eng::log("Replay: cannot find %s", path.c_str());
        return std::nullopt;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(full, error)) {
        eng::log("Replay: %s is not a replay file (a directory or a device)", path.c_str());
        return std::nullopt;
    }
    return parse(files->getStringFromFile(full), path);
}

std::optional<Replay> Replay::parse(const std::string& text, const std::string& sourceName) {
    Replay replay;
    unsigned endFrame = 0;
    unsigned previousFrame = 0;
    size_t next = 0;  // where the next line starts
    int lineNumber = 0;
    // Captures by reference, so the log names the line being read at that moment. The empty
    // optional it returns makes parse give up the whole replay, not just the line.
    auto fail = [&](const char* why) {
        eng::log("Replay: %s:%d: %s", sourceName.c_str(), lineNumber, why);
        return std::nullopt;
    };
    while (next < text.size()) {
        // Lines end at a newline; the last one may lack it.
        const size_t newline = text.find('\n', next);
        std::string line =
            text.substr(next, newline == std::string::npos ? std::string::npos : newline - next);
        next = newline == std::string::npos ? text.size() : newline + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Everything from the first # is a comment, also behind an event: "12 key down jump # hop"
        // is read as four words.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> w = wordsOf(line);
        if (w.empty()) continue;

        if (w[0] == "level") {
            // The number is written straight into the replay, which does no harm on failure
            // because the replay is then discarded. A second "level" line replaces the first.
            if (w.size() != 2 || !parseInt(w[1], replay.level_) || replay.level_ < 1)
                return fail("expected \"level N\" with N from 1");
            continue;
        }
        if (w[0] == "start") {
            if (w.size() != 2 || (w[1] != "wheel" && w[1] != "splash"))
                return fail("expected \"start wheel\" or \"start splash\"");
            // One test covers a repeated word and the mix of both, so the two start flags can
            // never be set together.
            if (replay.startsAtWheel_ || replay.startsAtSplash_)
                return fail("a replay has one \"start\" line");
            if (!replay.events_.empty()) return fail("a \"start\" line comes before the first event");
            (w[1] == "wheel" ? replay.startsAtWheel_ : replay.startsAtSplash_) = true;
            continue;
        }
        if (w[0] == "end") {
            if (w.size() != 2 || !parseUnsigned(w[1], endFrame) || endFrame < 1 || endFrame > kMaxFrame)
                return fail("expected \"end FRAME\" with FRAME from 1 to 216000");
            continue;
        }
        if (w[0] == "expect") {
            if (replay.expect_) return fail("a replay has one \"expect\" line");
            ReplayExpectation expect;
            // Four words are required before w[2] and w[3] are read; the order of the conditions
            // keeps the indexes in range.
            if (w.size() == 4 && w[1] == "won" && w[2] == "stars" && parseInt(w[3], expect.stars) &&
                expect.stars >= 0 && expect.stars <= 3) {
                expect.result = ReplayExpectation::Result::Won;
            } else if (w.size() == 2 && w[1] == "failed") {
                expect.result = ReplayExpectation::Result::Failed;
            } else if (w.size() == 2 && w[1] == "playing") {
                expect.result = ReplayExpectation::Result::Playing;
            } else {
                return fail(
                    "expected \"expect won stars N\" (N 0 to 3), \"expect failed\" or \"expect playing\"");
            }
            replay.expect_ = expect;
            continue;
        }

        ReplayEvent e;
        if (!parseUnsigned(w[0], e.frame) || e.frame < 1 || e.frame > kMaxFrame)
            return fail("expected a frame number from 1 to 216000");
        // Equal numbers are allowed, so several events can share a frame; they keep the order of
        // the file.
        if (e.frame < previousFrame) return fail("frame numbers must not go down");
        if (w.size() < 2) return fail("expected \"key\" or \"touch\" after the frame number");
        if (w[1] == "key") {
            if (w.size() != 4) return fail("expected \"FRAME key down|up KEY\"");
            if (w[2] == "down")
                e.kind = ReplayEvent::Kind::KeyDown;
            else if (w[2] == "up")
                e.kind = ReplayEvent::Kind::KeyUp;
            else
                return fail("a key goes \"down\" or \"up\"");
            if (!keyForName(w[3], e.key))
                return fail(
                    "the keys are \"left\", \"right\", \"jump\", \"down\", \"space\", \"enter\", \"escape\", "
                    "\"a\", \"d\", \"w\", \"s\", \"p\" and \"r\"");
        } else if (w[1] == "touch") {
            if (w.size() != 6) return fail("expected \"FRAME touch began|moved|ended ID X Y\"");
            if (w[2] == "began")
                e.kind = ReplayEvent::Kind::TouchBegan;
            else if (w[2] == "moved")
                e.kind = ReplayEvent::Kind::TouchMoved;
            else if (w[2] == "ended")
                e.kind = ReplayEvent::Kind::TouchEnded;
            else
                return fail("a touch is \"began\", \"moved\" or \"ended\"");
            if (!parseInt(w[3], e.touchId) || e.touchId < 0)
                return fail("a touch id is a whole number from 0");
            if (!parseFloat(w[4], e.position.x) || !parseFloat(w[5], e.position.y))
                return fail("a touch position is two numbers (design pixels)");
        } else {
            return fail("expected \"key\" or \"touch\" after the frame number");
        }
        previousFrame = e.frame;
        replay.events_.push_back(e);
    }
    // The replay never stops before its last event: "end 300" with an event at frame 420 gives
    // 420. Without an "end" line the last event decides, and an empty text gives 0.
    replay.lastFrame_ = std::max(endFrame, previousFrame);
    return replay;
}

const char* Replay::keyName(eng::KeyCode key) {
    for (const KeyName& k : kKeyNames)
        if (k.key == key) return k.name;
    // Null means that the key cannot be written in a replay, so callers have to test for it.
    return nullptr;
}

void Replay::queueFrame(unsigned frame) const {
    auto* director = eng::Director::getInstance();
    // Finds the first event that is not before the frame. With events at 5, 8, 8 and 12, frame 8
    // sends the two in the middle in file order, while frame 6 also lands on the first 8 and the
    // loop ends at once.
    auto first = std::lower_bound(events_.begin(), events_.end(), frame,
                                  [](const ReplayEvent& e, unsigned f) { return e.frame < f; });
    for (auto it = first; it != events_.end() && it->frame == frame; ++it) {
        switch (it->kind) {
            case ReplayEvent::Kind::KeyDown:
                director->queueKey(it->key, true);
                break;
            case ReplayEvent::Kind::KeyUp:
                director->queueKey(it->key, false);
                break;
            case ReplayEvent::Kind::TouchBegan:
                director->queueTouch(eng::Director::TouchPhase::Began, it->touchId, it->position);
                break;
            case ReplayEvent::Kind::TouchMoved:
                director->queueTouch(eng::Director::TouchPhase::Moved, it->touchId, it->position);
                break;
            case ReplayEvent::Kind::TouchEnded:
                director->queueTouch(eng::Director::TouchPhase::Ended, it->touchId, it->position);
                break;
        }
    }
}

std::string Replay::describePlayers() {
    // The hub, the layer and the manager are tested in turn, so this can be called at any time,
    // also between levels.
    GameLayer* layer = Global::hasInstance() ? Global::getInstance()->gameLayer : nullptr;
    PlayerManager* manager = layer ? layer->getPlayerManager() : nullptr;
    if (!manager) return "no level is running\n";
    std::string out;
    char line[128];
    const auto& players = manager->getPlayerVector();
    std::snprintf(line, sizeof line, "players %zu\n", players.size());
    out += line;
    for (GamePlayer* p : players) {
        const eng::Vec2 pos = p->getPixelPosition();
        std::snprintf(line, sizeof line, "%s status %d x %.1f y %.1f\n", p->getName().c_str(),
                      int(p->getStatus()), double(pos.x), double(pos.y));
        out += line;
    }
    return out;
}

namespace {

// The running level scene, or else the last one that ran, with its number.
LevelOutcome lastLevelPlayed(int& number) {
    number = 0;
    // Without a hub the number stays 0 and the outcome is a default one.
    if (!Global::hasInstance()) return {};
    Global* hub = Global::getInstance();
    if (GameScene* scene = hub->gameScene) {
        number = scene->getLevelNumber();
        return scene->getLevelOutcome();
    }
    number = hub->lastLevelNumber;
    return hub->lastLevelOutcome;
}

}  // namespace

std::string Replay::levelLine() {
    int number = 0;
    // Called for the number alone; the outcome is ignored.
    lastLevelPlayed(number);
    return "level " + std::to_string(number);
}

std::string Replay::resultLine() {
    int number = 0;
    const LevelOutcome outcome = lastLevelPlayed(number);
    switch (outcome.result) {
        case LevelResult::Won:
            return "result won stars " + std::to_string(outcome.stars);
        case LevelResult::Failed:
            return "result failed";
        case LevelResult::Playing:
            break;
    }
    // Stands after the switch so that every path returns a text, with Playing arriving here
    // through its break.
    return "result playing";
}

// The wording has to stay the same as what resultLine writes after "result ", because
// checkExpectation compares the two as strings.
std::string Replay::describe(const ReplayExpectation& expect) {
    switch (expect.result) {
        case ReplayExpectation::Result::Won:
            return "won stars " + std::to_string(expect.stars);
        case ReplayExpectation::Result::Failed:
            return "failed";
        case ReplayExpectation::Result::Playing:
            break;
    }
    return "playing";
}

std::string Replay::checkExpectation(const ReplayExpectation& expect) {
    const std::string want = describe(expect);
    // Cuts the leading "result ", so "result won stars 3" becomes "won stars 3". An expected "won
    // stars 2" then fails: the star count has to match exactly, and more stars are no better. An
    // empty return means that the expectation was met.
    const std::string got = resultLine().substr(std::string("result ").size());
    if (want == got) return {};
    return "expected " + want + ", got " + got;
}
