/*
 * Turns key events into moves and presses of a highlight over rows of items, and draws the frame
 * around the current one. onKey decides: the first key goes through show(), later ones to step(),
 * changeRow() or press(), and each move ends in focus(), which stores the place, tells onMoved and
 * redraws. update() runs every frame to repeat a held arrow and follow a moving target. The place
 * is a pair of indices into rows_, -1 for none, and usability is asked anew each time, because
 * items can change between keys.
 */
#include "core/KeyFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "core/PanelSupport.h"
#include "engine/core/Actions.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Button.h"

namespace {

// The frame, in screen pixels: its distance from the item's edge, the corner radius and the
// widths of its dark rim and of its yellow ring (the top bar's name colour).
constexpr float kMargin = 6.f;
constexpr float kCorner = 14.f;
constexpr float kRimWidth = 5.f;
constexpr float kRingWidth = 2.5f;
constexpr eng::Color4F kRim{0.35f, 0.15f, 0.f, 0.85f};
constexpr eng::Color4F kRing{253.f / 255.f, 234.f / 255.f, 0.f, 1.f};
// Five segments give six points per corner, 24 for the whole outline.
constexpr int kCornerSegments = 5;

bool isLeft(eng::KeyCode key) {
    return key == eng::KeyCode::LEFT_ARROW;
}
bool isRight(eng::KeyCode key) {
    return key == eng::KeyCode::RIGHT_ARROW;
}
bool isUp(eng::KeyCode key) {
    return key == eng::KeyCode::UP_ARROW || key == eng::KeyCode::PAD_UP;
}
bool isDown(eng::KeyCode key) {
    return key == eng::KeyCode::DOWN_ARROW || key == eng::KeyCode::PAD_DOWN;
}
bool isConfirm(eng::KeyCode key) {
    return key == eng::KeyCode::ENTER || key == eng::KeyCode::SPACE;
}

}  // namespace

bool KeyFocus::init() {
    if (!Node::init()) return false;
    frame_ = eng::DrawNode::create();
    if (!frame_) return false;
    frame_->setVisible(false);
    addChild(frame_);
    // Pulses between opacity 170 and 255, 0.9 s per cycle.
    frame_->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::FadeTo::create(0.45f, 170), eng::FadeTo::create(0.45f, 255))));
    // Releases are needed as well as presses, since a release is what ends the repeat of a held
    // arrow.
    panel::listenKeys(
        this, [this](eng::KeyCode key, bool pressed) { return onKey(key, pressed); }, false);
    scheduleUpdate();
    return true;
}

// The lambdas keep the bare button pointer, so the button must live as long as the item is in use.
KeyFocus::Item KeyFocus::forButton(eng::ui::Button* button) {
    Item item;
    item.target = button;
    item.press = [button] { button->activate(); };
    item.usable = [button] { return button->isEnabled() && isShown(button); };
    return item;
}

bool KeyFocus::isShown(const eng::Node* node) {
    if (!node || !node->isRunning()) return false;
    for (const eng::Node* n = node; n; n = n->getParent())
        if (!n->isVisible() || n->getScaleX() == 0.f || n->getScaleY() == 0.f) return false;
    return true;
}

// The place is kept by index, not by item: at row 1, column 3, a new row 1 with three items resets
// it to -1 and hides the frame, and the next key starts afresh. Pointers obtained from focused()
// are invalid after this call.
void KeyFocus::setRows(Rows rows) {
    rows_ = std::move(rows);
    const bool valid =
        row_ >= 0 && row_ < int(rows_.size()) && column_ >= 0 && column_ < int(rows_[size_t(row_)].size());
    if (!valid) {
        row_ = column_ = -1;
        shown_ = false;
    }
    drawFrame();
}

const KeyFocus::Item* KeyFocus::focused() const {
    if (row_ < 0 || row_ >= int(rows_.size()) || column_ < 0 || column_ >= int(rows_[size_t(row_)].size()))
        return nullptr;
    return &rows_[size_t(row_)][size_t(column_)];
}

// The item's own test decides alone when it has one. An item with neither test nor target counts
// as usable, though no frame can be drawn for it.
bool KeyFocus::usable(int row, int column) const {
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column >= int(rows_[size_t(row)].size()))
        return false;
    const Item& item = rows_[size_t(row)][size_t(column)];
    if (item.usable) return item.usable();
    return !item.target || isShown(item.target);
}

// Tries the current place, then startAt, then the first usable item in reading order. If startAt
// names a disabled item and the scan lands elsewhere, the result is false, so Enter only frames
// that item and does not press something the player has not seen chosen. With nothing usable, the
// state stays as it was.
bool KeyFocus::show() {
    int row = row_, column = column_;
    if (!usable(row, column) && startAt) std::tie(row, column) = startAt();
    bool atStart = usable(row, column);
    for (int r = 0; r < int(rows_.size()) && !usable(row, column); ++r) {
        for (int c = 0; c < int(rows_[size_t(r)].size()); ++c) {
            if (!usable(r, c)) continue;
            row = r;
            column = c;
            // Without a start of its own, the first usable item is where it starts.
            atStart = !startAt;
            break;
        }
    }
    if (!usable(row, column)) return false;
    shown_ = true;
    focus(row, column);
    return atStart;
}

void KeyFocus::focus(int row, int column) {
    row_ = row;
    column_ = column;
    // Called after the place is stored and before drawing, so the listener reads the new place and
    // the frame is drawn where the listener has moved things.
    if (onMoved) onMoved(row, column);
    drawFrame();
}

// Does not wrap: from column 1 with column 2 disabled it lands on 3, and at the end of the row it
// changes nothing and returns false.
bool KeyFocus::step(int direction) {
    if (row_ < 0) return false;
    for (int c = column_ + direction; c >= 0 && c < int(rows_[size_t(row_)].size()); c += direction) {
        if (!usable(row_, c)) continue;
        focus(row_, c);
        return true;
    }
    return false;
}

// Compares anchor positions in world space, so items under different parents can be matched. From
// x = 300 to items at 100, 280 and 420 the distances are 200, 20 and 120, and the second wins. A
// tie keeps the earlier item, and rows without a usable item are passed over.
bool KeyFocus::changeRow(int direction) {
    if (row_ < 0) return false;
    const Item* from = focused();
    const float x = from && from->target ? from->target->convertToWorldSpaceAR(eng::Vec2::ZERO).x : 0.f;
    for (int r = row_ + direction; r >= 0 && r < int(rows_.size()); r += direction) {
        int best = -1;
        float bestDistance = std::numeric_limits<float>::max();
        for (int c = 0; c < int(rows_[size_t(r)].size()); ++c) {
            if (!usable(r, c)) continue;
            const eng::Node* target = rows_[size_t(r)][size_t(c)].target;
            const float distance =
                target ? std::fabs(target->convertToWorldSpaceAR(eng::Vec2::ZERO).x - x) : 0.f;
            if (distance < bestDistance) {
                best = c;
                bestDistance = distance;
            }
        }
        if (best < 0) continue;
        focus(r, best);
        return true;
    }
    return false;
}

void KeyFocus::press() {
    const Item* item = focused();
    // Asked again here, since the item may have been disabled after the frame reached it.
    if (!item || !usable(row_, column_) || !item->press) return;
    // The press may close the screen and this node with it.
    eng::RefPtr<KeyFocus> keep(this);
    item->press();
}

bool KeyFocus::onKey(eng::KeyCode key, bool pressed) {
    const bool horizontal = isLeft(key) || isRight(key);
    // Handled before the suspended check, so an arrow let go while a panel is open does not go on
    // repeating once it closes.
    if (!pressed) {
        if (horizontal) held_ = 0;
        return false;
    }
    if (suspended && suspended()) {
        held_ = 0;
        return false;
    }
    if (isConfirm(key)) {
        // A first Enter presses the item the highlight starts on; when that cannot be used now
        // (the lottery's draw while the drum turns), it only shows where the highlight is.
        if (!shown_) {
            const bool atStart = show();
            if (!shown_) return false;
            if (atStart) press();
        } else {
            press();
        }
        return true;
    }
    if (!horizontal && !isUp(key) && !isDown(key)) return false;
    if (!shown_) {
        show();
        if (!shown_) return false;
    } else if (horizontal) {
        step(isRight(key) ? 1 : -1);
    } else {
        changeRow(isDown(key) ? 1 : -1);
    }
    // Also armed by the arrow that merely showed the frame, so holding it starts moving after
    // kRepeatAfter.
    if (horizontal) {
        held_ = isRight(key) ? 1 : -1;
        heldFor_ = 0.f;
        nextRepeat_ = kRepeatAfter;
    }
    return true;
}

void KeyFocus::update(float dt) {
    if (held_ != 0 && shown_ && !(suspended && suspended())) {
        heldFor_ += dt;
        if (heldFor_ >= nextRepeat_) {
            step(held_);
            // Counted from the time reached, not from the time due, so one long frame gives one
            // step and no burst: a first frame of 0.5 s steps once, and the next step is due at
            // 0.59 s.
            nextRepeat_ = heldFor_ + kRepeatEvery;
        }
    }
    drawFrame();
}

void KeyFocus::drawFrame() {
    const Item* item = focused();
    const bool visible = shown_ && item && item->target && usable(row_, column_) && isShown(item->target) &&
                         !(suspended && suspended());
    frame_->setVisible(visible);
    if (!visible) return;
    // The item's own rectangle, carried into this node's space: the frame turns, moves and
    // scales with it, while its line keeps one width on the screen.
    const eng::AffineTransform m = getWorldToNodeTransform() * item->target->getNodeToWorldTransform();
    // The lengths of the item's axes after the transform are its scales. Dividing by them cancels
    // the scaling: at scale 0.5 the margin is 6 / 0.5 = 12 item units, drawn as 6 again. The lower
    // bound prevents division by zero.
    const float sx = std::max(std::hypot(m.a, m.b), 1e-3f);
    const float sy = std::max(std::hypot(m.c, m.d), 1e-3f);
    const eng::Size size = item->target->getContentSize();
    const float x0 = -kMargin / sx, y0 = -kMargin / sy;
    const float x1 = size.width + kMargin / sx, y1 = size.height + kMargin / sy;
    // Capped at half the side, so the arcs of a small item do not overlap.
    const float rx = std::min(kCorner / sx, (x1 - x0) / 2.f), ry = std::min(kCorner / sy, (y1 - y0) / 2.f);
    // Listed counter-clockwise from the maximum x and y corner, to match the quarter turn each
    // corner index adds to the angle below.
    const eng::Vec2 centres[4] = {
        {x1 - rx, y1 - ry}, {x0 + rx, y1 - ry}, {x0 + rx, y0 + ry}, {x1 - rx, y0 + ry}};
    std::vector<eng::Vec2> points;
    points.reserve(4 * (kCornerSegments + 1));
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= kCornerSegments; ++i) {
            const float a = (float(corner) + float(i) / float(kCornerSegments)) * 1.5707963f;
            points.push_back(
                m.apply({centres[corner].x + rx * std::cos(a), centres[corner].y + ry * std::sin(a)}));
        }
    }
    // Shapes add up in a DrawNode, so the last frame's outline has to go first.
    frame_->clear();
    const eng::Color4F none{0.f, 0.f, 0.f, 0.f};
    // The wider rim goes first and the ring on top, leaving a dark edge on both sides; the
    // transparent fill keeps the item visible.
    frame_->drawPolygon(points.data(), int(points.size()), none, kRimWidth, kRim);
    frame_->drawPolygon(points.data(), int(points.size()), none, kRingWidth, kRing);
}
