// One touch point in design coordinates. The mouse is touch id 0.
#pragma once

#include "engine/base/Types.h"

namespace eng {

class Touch {
public:
    Touch() = default;
    Touch(int id, const Vec2& location)
        : id_(id), location_(location), previous_(location), start_(location) {}

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    // Shifts the current location into previous before storing the new one, so getDelta covers
    // just the last move: after (10, 10), (15, 10), (18, 10) it is (3, 0), with start still (10,
    // 10).
    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

}  // namespace eng
