/*
 * Draws a physics world and a line of renderer statistics over a scene while a process-wide switch
 * is on. The key listener made in init() flips the switch through onKey, update() refreshes the
 * text when the counts change, and visit() lends the world a debug drawer for one pass before
 * drawing the child nodes. The statistics nodes are made by whichever of update() and visit()
 * first runs with the switch on.
 */
#include "Tools/GLES-Render/PhysicsDebugLayer.h"

#include "Tools/GLES-Render/GLESDebugDraw.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"

namespace {
bool g_shown = false;
// During a fade two scenes run, each with its own debug layer listening for F3; one press
// must switch once.
unsigned g_lastToggleFrame = ~0u;

constexpr float kMargin = 8.f;
constexpr float kFontSize = 18.f;
}  // namespace

// Defined here because destroying the unique_ptr needs the complete GLESDebugDraw, which the
// header only declares.
PhysicsDebugLayer::PhysicsDebugLayer() = default;
PhysicsDebugLayer::~PhysicsDebugLayer() = default;

PhysicsDebugLayer* PhysicsDebugLayer::create(b2World* world, eng::Node* follow) {
    return eng::createObject<PhysicsDebugLayer>(world, follow);
}

bool PhysicsDebugLayer::isShown() {
    return g_shown;
}
void PhysicsDebugLayer::setShown(bool shown) {
    g_shown = shown;
    // Forgets the last toggle, so an F3 press later in the same frame still counts.
    g_lastToggleFrame = ~0u;
}

std::string PhysicsDebugLayer::statisticsText(unsigned batches, unsigned vertices) {
    return "batches " + std::to_string(batches) + "  vertices " + std::to_string(vertices);
}

bool PhysicsDebugLayer::init(b2World* world, eng::Node* follow) {
    if (!Node::init()) return false;
    // Refused here, so visit() can use world_ without a check.
    if (!world) {
        eng::log("PhysicsDebugLayer: no world to draw");
        return false;
    }
    world_ = world;
    follow_ = follow;
    debugDraw_ = std::make_unique<GLESDebugDraw>(kRatio);
    debugDraw_->SetFlags(kFlags);

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode key, eng::Event*) {
        if (key == eng::KeyCode::F3) onKey(true);
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    scheduleUpdate();
    return true;
}

void PhysicsDebugLayer::buildStatistics() {
    if (statisticsBuilt_) return;
    // Set before anything is made, so a label that fails to load is not tried again on later
    // frames.
    statisticsBuilt_ = true;
    eng::Size win = eng::Director::getInstance()->getWinSize();
    backing_ = eng::LayerColor::create(eng::Color4B{0, 0, 0, 150}, 330.f, kFontSize + 2.f * kMargin);
    if (backing_) {
        // The bar is 18 + 2 * 8 = 34 pixels high, so in a window 720 high it sits at y = 686, and
        // the label's top edge at 712.
        backing_->setPosition(0.f, win.height - backing_->getContentSize().height);
        addChild(backing_);
    }
    label_ = eng::Label::createWithTTF(statisticsText(0, 0), "font/HKYuanMini.ttf", kFontSize);
    if (label_) {
        label_->setAnchorPoint(eng::Vec2(0.f, 1.f));
        label_->setPosition(kMargin, win.height - kMargin);
        addChild(label_);
    }
}

void PhysicsDebugLayer::onKey(bool pressed) {
    if (!pressed) return;
    unsigned frame = eng::Director::getInstance()->getTotalFrames();
    // With two layers listening in frame 500, the first flips the switch and stores 500, and the
    // second stops here; otherwise it would flip the switch straight back.
    if (frame == g_lastToggleFrame) return;
    g_lastToggleFrame = frame;
    g_shown = !g_shown;
    eng::log("physics debug drawing %s", g_shown ? "on" : "off");
}

void PhysicsDebugLayer::update(float dt) {
    if (!g_shown) return;
    // Made the first time it shows: the font behind it is megabytes of file kept open, and a
    // player never presses F3.
    buildStatistics();
    if (!label_) return;
    eng::Renderer* renderer = eng::Director::getInstance()->getRenderer();
    // Without a renderer both counts are shown as zero.
    const eng::RenderStats stats = renderer ? renderer->getFrameStats() : eng::RenderStats{};
    const unsigned batches = stats.drawCalls, vertices = stats.vertices;
    // A new text is rasterised again; most frames send the same counts.
    if (batches == shownBatches_ && vertices == shownVertices_) return;
    shownBatches_ = batches;
    shownVertices_ = vertices;
    label_->setString(statisticsText(batches, vertices));
}

void PhysicsDebugLayer::visit(eng::Renderer& renderer, const eng::AffineTransform& parentTransform) {
    if (!g_shown || !isVisible()) return;
    // The fallback is the parent's transform, so this node's own position does not move the
    // outlines.
    eng::AffineTransform toScreen = follow_ ? follow_->getNodeToWorldTransform() : parentTransform;
    // Attached only while drawing: the world never keeps a pointer into this node.
    world_->SetDebugDraw(debugDraw_.get());
    // DebugDraw() calls back into the drawer at once, so it has to run between begin() and end().
    debugDraw_->begin(renderer, toScreen);
    world_->DebugDraw();
    debugDraw_->end();
    world_->SetDebugDraw(nullptr);
    buildStatistics();  // shown before its first update
    // Comes after the world, so the statistics lie over the shapes.
    Node::visit(renderer, parentTransform);
}
