/*
 * Turns a random stream into planned input and feeds it to the director frame by frame.
 * startGesture lays out a whole gesture at once, down, moves and up, as events in pending_ under
 * the frames they are due; queueFrame then passes the due ones to send, the one place that talks
 * to the director. Two sets of records run side by side: fingerFreeAt_ and keyFreeAt_ follow the
 * plan, so that a finger or key is not booked twice, while fingersDown_ and keysDown_ follow what
 * was sent, so that releaseAll can undo it. A script fills the same pending_ and stops new
 * gestures while it runs.
 */
#include "MonkeyInput.h"

#include <algorithm>
#include <cstdio>

#include "MonkeyScreen.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"

namespace {

using Kind = MonkeyEvent::Kind;
using Source = MonkeyEvent::Source;

constexpr size_t kRecentEvents = 24;

// Keyboard keys, the often used ones several times.
constexpr eng::KeyCode kKeys[] = {
    eng::KeyCode::LEFT_ARROW,  eng::KeyCode::LEFT_ARROW, eng::KeyCode::RIGHT_ARROW, eng::KeyCode::RIGHT_ARROW,
    eng::KeyCode::RIGHT_ARROW, eng::KeyCode::UP_ARROW,   eng::KeyCode::UP_ARROW,    eng::KeyCode::DOWN_ARROW,
    eng::KeyCode::SPACE,       eng::KeyCode::ENTER,      eng::KeyCode::ENTER,       eng::KeyCode::ESCAPE,
    eng::KeyCode::ESCAPE,      eng::KeyCode::A,          eng::KeyCode::D,           eng::KeyCode::W,
    eng::KeyCode::S,           eng::KeyCode::P,          eng::KeyCode::R,           eng::KeyCode::F3,
    eng::KeyCode::M,           eng::KeyCode::MINUS,      eng::KeyCode::EQUALS};

// A gamepad's buttons as its backend sends them: d-pad and stick, south, east and Back, Start,
// the shoulders.
constexpr eng::KeyCode kPadKeys[] = {
    eng::KeyCode::LEFT_ARROW, eng::KeyCode::RIGHT_ARROW,       eng::KeyCode::RIGHT_ARROW,
    eng::KeyCode::UP_ARROW,   eng::KeyCode::UP_ARROW,          eng::KeyCode::ESCAPE,
    eng::KeyCode::ENTER,      eng::KeyCode::PAD_LEFT_SHOULDER, eng::KeyCode::PAD_RIGHT_SHOULDER};

// The names reach the digest through describe(), so renaming one changes the digest of a run that
// used the key. There is no default case, so a compiler can warn when a new enumerator is not
// named here.
const char* keyName(eng::KeyCode key) {
    switch (key) {
        case eng::KeyCode::LEFT_ARROW:
            return "left";
        case eng::KeyCode::RIGHT_ARROW:
            return "right";
        case eng::KeyCode::UP_ARROW:
            return "up";
        case eng::KeyCode::DOWN_ARROW:
            return "down";
        case eng::KeyCode::SPACE:
            return "space";
        case eng::KeyCode::ENTER:
            return "enter";
        case eng::KeyCode::ESCAPE:
            return "escape";
        case eng::KeyCode::A:
            return "a";
        case eng::KeyCode::D:
            return "d";
        case eng::KeyCode::W:
            return "w";
        case eng::KeyCode::S:
            return "s";
        case eng::KeyCode::P:
            return "p";
        case eng::KeyCode::R:
            return "r";
        case eng::KeyCode::F3:
            return "f3";
        case eng::KeyCode::F11:
            return "f11";
        case eng::KeyCode::M:
            return "m";
        case eng::KeyCode::MINUS:
            return "minus";
        case eng::KeyCode::EQUALS:
            return "equals";
        case eng::KeyCode::PAD_LEFT_SHOULDER:
            return "left-shoulder";
        case eng::KeyCode::PAD_RIGHT_SHOULDER:
            return "right-shoulder";
        case eng::KeyCode::PAD_UP:
            return "pad-up";
        case eng::KeyCode::PAD_DOWN:
            return "pad-down";
        case eng::KeyCode::NONE:
            break;
    }
    return "none";
}

const char* sourceName(Source source) {
    switch (source) {
        case Source::Finger:
            return "finger";
        case Source::Keyboard:
            return "keyboard";
        case Source::Gamepad:
            return "gamepad";
        case Source::Mouse:
            return "mouse";
        case Source::Script:
            return "replay";
    }
    return "?";
}

}  // namespace

namespace {
// splitmix64's output function
uint64_t mix(uint64_t z) {
    // Each step can be undone (a xor with a right shift, a multiplication by an odd number), so
    // two different inputs never give the same output.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
}  // namespace

MonkeyRandom::MonkeyRandom(uint64_t seed) : state_(mix(mix(seed ^ 0x6a09e667f3bcc909ull))) {}

uint32_t MonkeyRandom::next() {
    // The state only counts up by an odd step, so it takes on all 2^64 values before it repeats;
    // mix does the scrambling. The upper half of the result is returned.
    return uint32_t(mix(state_ += 0x9e3779b97f4a7c15ull) >> 32);
}

// The line serves both the trace and the digest, so its format is part of the digest. Finger 0
// going down at (640, 360) in frame 120 reads "120 finger touch began 0 640.0 360.0".
std::string MonkeyEvent::describe() const {
    char text[160];
    switch (kind) {
        case Kind::TouchBegan:
        case Kind::TouchMoved:
        case Kind::TouchEnded:
            std::snprintf(text, sizeof text, "%u %s touch %s %d %.1f %.1f", frame, sourceName(source),
                          kind == Kind::TouchBegan   ? "began"
                          : kind == Kind::TouchMoved ? "moved"
                                                     : "ended",
                          touchId, double(position.x), double(position.y));
            break;
        case Kind::KeyDown:
        case Kind::KeyUp:
            std::snprintf(text, sizeof text, "%u %s key %s %s", frame, sourceName(source),
                          kind == Kind::KeyDown ? "down" : "up", keyName(key));
            break;
        case Kind::Scroll:
            std::snprintf(text, sizeof text, "%u %s scroll %.0f", frame, sourceName(source), double(scroll));
            break;
    }
    return text;
}

void MonkeyInput::queueFrame(unsigned frame, const MonkeyView& view) {
    // The script's last frame still belongs to it: with scriptEnd_ at 300 the release comes at
    // frame 301. endScript clears scriptEnd_, so the test below may already start a random gesture
    // in that same frame.
    if (scriptEnd_ && frame > scriptEnd_) endScript(frame);
    if (!scriptEnd_) {
        // About one gesture every eight frames. In front of a video it mostly waits, as a
        // player who wants the reward does.
        const float rate = view.front() == "video" ? 0.004f : 0.125f;
        if (random_.chance(rate)) startGesture(frame, view);
    }
    // Due means this frame or earlier, so a skipped frame number delays events but loses none.
    // Events of one frame leave in the order they were added, which keeps a down ahead of its up
    // when both fall in the same frame.
    while (!pending_.empty() && pending_.begin()->first <= frame) {
        send(pending_.begin()->second);
        pending_.erase(pending_.begin());
    }
}

// Works from what was sent, not from the plan: a gesture dropped before its down went out leaves
// no stray up. The ups are only queued here; they reach the director, and clear fingersDown_ and
// keysDown_, when queueFrame next runs for this frame or a later one.
void MonkeyInput::releaseAll(unsigned frame) {
    pending_.clear();
    for (const auto& [finger, at] : fingersDown_) {
        MonkeyEvent e;
        e.frame = frame;
        e.kind = Kind::TouchEnded;
        e.source = fingerSource_.count(finger) ? fingerSource_.at(finger) : Source::Finger;
        e.touchId = finger;
        e.position = at;
        pending_.emplace(frame, e);
    }
    for (const auto& [sourceAndKey, source] : keysDown_) {
        MonkeyEvent e;
        e.frame = frame;
        e.kind = Kind::KeyUp;
        e.source = source;
        e.key = eng::KeyCode(sourceAndKey.second);
        pending_.emplace(frame, e);
    }
    // Fingers rest until the next frame, so a random touch does not go down with the same id in
    // the frame of its release. Keys may be pressed again at once, because their ups are already
    // in pending_ ahead of a later down.
    std::fill(fingerFreeAt_.begin(), fingerFreeAt_.end(), frame + 1);
    keyFreeAt_.clear();
}

// Queues no ups, unlike releaseAll, and also ends a running script. A free time of 0 makes every
// finger usable at any frame, even if the caller's frame count starts again.
void MonkeyInput::forgetAll() {
    pending_.clear();
    fingersDown_.clear();
    fingerSource_.clear();
    keysDown_.clear();
    keyFreeAt_.clear();
    std::fill(fingerFreeAt_.begin(), fingerFreeAt_.end(), 0u);
    scriptEnd_ = 0;
}

void MonkeyInput::playScript(std::vector<MonkeyEvent> events, unsigned end) {
    scriptEnd_ = end;
    for (MonkeyEvent& e : events) {
        // Events take the script's own source, so that keys it holds are recorded apart from the
        // same keys of the keyboard or gamepad.
        e.source = Source::Script;
        // An event later than `end` still plays: with an end of 200 and an event at 230 the script
        // runs through frame 230.
        scriptEnd_ = std::max(scriptEnd_, e.frame);
        pending_.emplace(e.frame, e);
    }
}

// releaseAll also drops the script's events that have not played yet.
void MonkeyInput::endScript(unsigned frame) {
    scriptEnd_ = 0;
    releaseAll(frame);
}

// Takes the lowest id whose booking has run out, or -1 when all are taken. `frame` may lie ahead
// of the current one, as for the staggered fingers of startGesture.
int MonkeyInput::freeFinger(unsigned frame) const {
    for (int finger = 0; finger < kMaxFingers; ++finger)
        if (fingerFreeAt_[size_t(finger)] <= frame) return finger;
    return -1;
}

eng::Vec2 MonkeyInput::anywhere() {
    // Now and then a little outside the screen, where a mouse can still be.
    if (random_.chance(0.05f)) return {float(random_.range(-40, 1320)), float(random_.range(-40, 760))};
    return {float(random_.range(0, 1279)) + random_.unit(), float(random_.range(0, 719)) + random_.unit()};
}

// A draw by weight. When nothing has weight it returns false and leaves `at` and `hold` as they
// were, and startGesture falls back to anywhere().
bool MonkeyInput::pickTarget(const MonkeyView& view, eng::Vec2& at, bool& hold) {
    int total = 0;
    for (const MonkeyTarget& t : view.targets) total += t.weight;
    if (total <= 0) return false;
    int pick = int(random_.below(uint32_t(total)));
    for (const MonkeyTarget& t : view.targets) {
        // With weights 3, 1 and 2 the draw is 0 to 5: 0 to 2 fall to the first target, 3 to the
        // second (3 - 3 = 0 goes on, 0 - 1 is negative), 4 and 5 to the third.
        if ((pick -= t.weight) >= 0) continue;
        if (t.kind == MonkeyTarget::Kind::Point) {
            at = t.point + eng::Vec2(float(random_.range(-20, 20)), float(random_.range(-12, 12)));
        } else {
            // Somewhere on the node's content, away from its edges; rotation and scale included.
            const eng::Size size = t.node->getContentSize();
            // Between 20% and 80% of each side: a node 100 wide is touched from 20 to 80 in its
            // own coordinates.
            const eng::Vec2 inside(size.width * (0.2f + 0.6f * random_.unit()),
                                   size.height * (0.2f + 0.6f * random_.unit()));
            at = t.node->convertToWorldSpace(inside);
        }
        // Controls are mostly held, whatever gesture was asked for: startGesture gives a touch
        // with `hold` the length of a long press.
        hold = t.kind == MonkeyTarget::Kind::Control && random_.chance(0.7f);
        return true;
    }
    return false;
}

void MonkeyInput::touch(unsigned frame, Kind kind, int finger, eng::Vec2 at, Source source) {
    MonkeyEvent e;
    e.frame = frame;
    e.kind = kind;
    e.source = source;
    e.touchId = finger;
    e.position = at;
    pending_.emplace(frame, e);
}

// Books the down and the up together. The booking is per source, so the keyboard's left arrow and
// the gamepad's may be down at the same time.
void MonkeyInput::press(unsigned frame, eng::KeyCode key, unsigned hold, Source source) {
    const auto id = std::make_pair(int(source), int(key));
    auto it = keyFreeAt_.find(id);
    if (it != keyFreeAt_.end() && it->second > frame) return;  // still held
    // Pressed at frame 100 with a hold of 20, the key goes up at 120 and is free from 121. Until
    // then another press is dropped whole, so that no second down comes before the up.
    keyFreeAt_[id] = frame + hold + 1;
    MonkeyEvent e;
    e.frame = frame;
    e.kind = Kind::KeyDown;
    e.source = source;
    e.key = key;
    pending_.emplace(frame, e);
    e.frame = frame + hold;
    e.kind = Kind::KeyUp;
    pending_.emplace(frame + hold, e);
}

// A single draw picks the gesture: 40% taps on a target, 12% long presses, 8% drags, 5% several
// fingers, 12% taps anywhere, 12% keyboard keys, 8% gamepad buttons and 3% wheel turns. With all
// fingers booked, or the key still held, the call queues nothing.
void MonkeyInput::startGesture(unsigned frame, const MonkeyView& view) {
    const float r = random_.unit();
    // These screens get longer holds: up to 240 frames for a finger and 120 for a key, against 90
    // and 20 elsewhere.
    const bool inLevel =
        view.front() == "level" || view.front() == "help card" || view.front() == "cave select";

    // One finger: a tap, a long press or a drag, on a target or anywhere.
    auto finger = [&](unsigned start, bool aimed, int kindOfGesture) {
        const int id = freeFinger(start);
        if (id < 0) return;
        eng::Vec2 at;
        bool hold = false;
        if (!aimed || !pickTarget(view, at, hold)) at = anywhere();
        unsigned length = 0;
        if (kindOfGesture == 1 || hold)
            length = unsigned(random_.range(15, inLevel ? 240 : 90));
        else if (kindOfGesture == 2)
            length = unsigned(random_.range(3, 40));
        else
            length = unsigned(random_.range(0, 8));  // a tap; now and then down and up in one frame
        // Booked from now on, even if `start` is still ahead, so a gesture planned in the meantime
        // cannot take this finger before or during its touch.
        fingerFreeAt_[size_t(id)] = start + length + 1;
        touch(start, Kind::TouchBegan, id, at, Source::Finger);
        eng::Vec2 end = at;
        if (kindOfGesture == 2) {
            // A drag or a flick across the screen, moving every frame or two.
            const eng::Vec2 delta(float(random_.range(-700, 700)), float(random_.range(-60, 60)));
            const unsigned step = random_.chance(0.5f) ? 1 : 2;
            // Moves stay strictly between down and up: a drag of 10 frames with a step of 2 moves
            // at 2, 4, 6 and 8, at 20% to 80% of the way, and the up at 10 lands on the full
            // delta.
            for (unsigned f = step; f < length; f += step) {
                const float t = float(f) / float(length);
                touch(start + f, Kind::TouchMoved, id, at + delta * t, Source::Finger);
            }
            end = at + delta;
        } else if (random_.chance(0.2f)) {
            // A finger never lifts exactly where it went down.
            end = at + eng::Vec2(float(random_.range(-8, 8)), float(random_.range(-8, 8)));
            // Half of a length of 0 or 1 is 0, which would put the move in the frame of the down.
            if (length > 1) touch(start + length / 2, Kind::TouchMoved, id, end, Source::Finger);
        }
        touch(start + length, Kind::TouchEnded, id, end, Source::Finger);
    };

    if (r < 0.40f) {
        finger(frame, true, 0);
    } else if (r < 0.52f) {
        finger(frame, true, 1);
    } else if (r < 0.60f) {
        finger(frame, random_.chance(0.5f), 2);
    } else if (r < 0.65f) {
        // Two or three fingers at once, a few frames apart.
        const int fingers = random_.range(2, 3);
        // Each finger looks for an id free at its own start. A short tap may be over before the
        // next finger starts, and that one can then use the same id.
        for (int i = 0; i < fingers; ++i)
            finger(frame + unsigned(random_.range(0, 10)), true, random_.range(0, 1));
    } else if (r < 0.77f) {
        finger(frame, false, 0);
    } else if (r < 0.89f) {
        // The draw is even over the table, so repeats act as weights: the right arrow has 3 of the
        // 23 entries.
        const eng::KeyCode key = kKeys[random_.below(uint32_t(std::size(kKeys)))];
        press(frame, key, unsigned(random_.range(0, inLevel ? 120 : 20)), Source::Keyboard);
    } else if (r < 0.97f) {
        const eng::KeyCode key = kPadKeys[random_.below(uint32_t(std::size(kPadKeys)))];
        press(frame, key, unsigned(random_.range(1, inLevel ? 120 : 20)), Source::Gamepad);
    } else {
        MonkeyEvent e;
        e.frame = frame;
        e.kind = Kind::Scroll;
        e.source = Source::Mouse;
        e.scroll = float(random_.chance(0.5f) ? random_.range(1, 3) : -random_.range(1, 3));
        pending_.emplace(frame, e);
    }
}

void MonkeyInput::send(const MonkeyEvent& e) {
    eng::Director* director = eng::Director::getInstance();
    switch (e.kind) {
        case Kind::TouchBegan:
            director->queueTouch(eng::Director::TouchPhase::Began, e.touchId, e.position);
            fingersDown_[e.touchId] = e.position;
            fingerSource_[e.touchId] = e.source;
            break;
        case Kind::TouchMoved:
            director->queueTouch(eng::Director::TouchPhase::Moved, e.touchId, e.position);
            fingersDown_[e.touchId] = e.position;
            break;
        case Kind::TouchEnded:
            director->queueTouch(eng::Director::TouchPhase::Ended, e.touchId, e.position);
            // The entry in fingerSource_ stays behind; the next TouchBegan overwrites it, and
            // releaseAll looks it up only for fingers still in fingersDown_.
            fingersDown_.erase(e.touchId);
            break;
        case Kind::KeyDown:
            director->queueKey(e.key, true);
            keysDown_[{int(e.source), int(e.key)}] = e.source;
            break;
        case Kind::KeyUp:
            director->queueKey(e.key, false);
            keysDown_.erase({int(e.source), int(e.key)});
            break;
        case Kind::Scroll:
            director->queueScroll(0.f, e.scroll);
            break;
    }
    ++events_;
    ++bySource_[e.source];
    // The digest runs over this text byte by byte, so it depends on the order of the events and
    // sees positions only to the tenth that is printed.
    const std::string text = e.describe();
    for (unsigned char c : text) digest_ = (digest_ ^ c) * 0x100000001b3ull;  // FNV-1a
    recent_.push_back(e);
    if (trace_) std::fprintf(trace_, "%s\n", text.c_str());
    if (recent_.size() > kRecentEvents) recent_.pop_front();
}
