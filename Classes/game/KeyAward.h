// A key lying in the level: "gold", "silver" or "copper". The first live player that touches
// it while carrying no key takes it and carries it until a locked door of the same kind uses
// it.
#pragma once

#include <string>

#include "engine/core/Node.h"

namespace eng {
class Sprite;
}

class KeyAward : public eng::Node {
public:
    // Null (one log line) for a type other than the three kinds.
    static KeyAward* create(const eng::Vec2& position, const std::string& type);
    bool init(const eng::Vec2& position, const std::string& type);

    // The key image of a kind, or null for an unknown kind.
    static const char* imageForType(const std::string& type);

    // 1 waiting, 2 taken (removed on this update), 3 done.
    void keyUpdate();
    void setStatus(int status) { status_ = status; }
    int getStatus() const { return status_; }
    const std::string& getKeyType() const { return type_; }
    // Centred on the key's position, the key image's size.
    eng::Rect getKeyRect() const;

private:
    void destroy();

    int status_ = 1;
    std::string type_;
    eng::Sprite* sprite_ = nullptr;
};
