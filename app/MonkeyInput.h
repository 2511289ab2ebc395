// The monkey's fingers, keys and gamepad: pseudo-random gestures from one seed, aimed mostly
// at the buttons and controls on screen, some at random places, queued into the director's
// input queue frame by frame. The same seed and the same screens give the same events.
//
// Gestures: taps, long presses (walking), drags and flicks, two or three fingers at once,
// key presses, gamepad buttons (which arrive as the keys the gamepad backend sends: the d-pad
// as ← and →, south as ↑, east and Back as Esc, Start as Enter, the shoulders), and turns of
// the mouse wheel. A script (a level's committed replay) can take over the input for a while.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/input/KeyCode.h"

struct MonkeyView;

// A small generator of our own, so a seed gives the same numbers with every standard library.
class MonkeyRandom {
public:
    // The seed is mixed first: neighbouring seeds must not give shifted copies of one stream.
    explicit MonkeyRandom(uint64_t seed);
    uint32_t next();
    // Uniform in [0, n); 0 when n is 0.
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }
    // Uniform in [lo, hi].
    int range(int lo, int hi) { return lo + int(below(uint32_t(hi - lo + 1))); }
    float unit() { return float(next() >> 8) / float(1u << 24); }
    bool chance(float p) { return unit() < p; }

private:
    uint64_t state_;
};

struct MonkeyEvent {
    enum class Kind { TouchBegan, TouchMoved, TouchEnded, KeyDown, KeyUp, Scroll };
    enum class Source { Finger, Keyboard, Gamepad, Mouse, Script };
    unsigned frame = 0;
    Kind kind = Kind::TouchBegan;
    Source source = Source::Finger;
    int touchId = 0;
    eng::Vec2 position;  // touches, design pixels
    eng::KeyCode key = eng::KeyCode::NONE;
    float scroll = 0.f;  // notches

    std::string describe() const;
};

class MonkeyInput {
public:
    static constexpr int kMaxFingers = 5;

    explicit MonkeyInput(uint32_t seed) : random_(seed) {}

    // Before frame `frame`: maybe starts new gestures aimed at what `view` shows, then queues
    // every event due in this frame into the director.
    void queueFrame(unsigned frame, const MonkeyView& view);

    // Lets go of every finger, key and pad button now (queued for `frame`) and drops the
    // gestures under way.
    void releaseAll(unsigned frame);
    // Forgets what is held without letting go (the game it was held in has gone).
    void forgetAll();
    // Only `events` play (frames already absolute) until the frame `end` has run, or until
    // endScript().
    void playScript(std::vector<MonkeyEvent> events, unsigned end);
    // Ends the script early (the level it played has gone) and lets go of what it held.
    void endScript(unsigned frame);
    bool scriptRunning() const { return scriptEnd_ != 0; }

    MonkeyRandom& random() { return random_; }
    void setTrace(std::FILE* trace) { trace_ = trace; }

    // Events queued so far, in all and by source.
    uint64_t eventCount() const { return events_; }
    const std::map<MonkeyEvent::Source, uint64_t>& eventsBySource() const { return bySource_; }
    // A digest of every event queued (kind, frame, place, key): two runs with the same events
    // have the same digest.
    uint64_t digest() const { return digest_; }
    // The last events queued, oldest first (for a report of a fault).
    const std::deque<MonkeyEvent>& recentEvents() const { return recent_; }

private:
    void startGesture(unsigned frame, const MonkeyView& view);
    bool pickTarget(const MonkeyView& view, eng::Vec2& at, bool& hold);
    eng::Vec2 anywhere();
    int freeFinger(unsigned frame) const;
    void touch(unsigned frame, MonkeyEvent::Kind kind, int finger, eng::Vec2 at, MonkeyEvent::Source source);
    void press(unsigned frame, eng::KeyCode key, unsigned hold, MonkeyEvent::Source source);
    void send(const MonkeyEvent& e);

    MonkeyRandom random_;
    std::multimap<unsigned, MonkeyEvent> pending_;  // by frame, in the order added
    std::vector<unsigned> fingerFreeAt_ =
        std::vector<unsigned>(kMaxFingers, 0);           // frame a finger is up again
    std::map<std::pair<int, int>, unsigned> keyFreeAt_;  // (source, key) -> frame it is up again
    // What the game has been told is down: fingers (with where they are) and keys by source.
    std::map<int, eng::Vec2> fingersDown_;
    std::map<int, MonkeyEvent::Source> fingerSource_;
    std::map<std::pair<int, int>, MonkeyEvent::Source> keysDown_;
    unsigned scriptEnd_ = 0;  // last frame of the running script, 0: none
    uint64_t events_ = 0;
    uint64_t digest_ = 0xcbf29ce484222325ull;
    std::map<MonkeyEvent::Source, uint64_t> bySource_;
    std::deque<MonkeyEvent> recent_;
    std::FILE* trace_ = nullptr;
};
