/*
 * Draws a node and its children through a mask made by a second node, the stencil. visit() drives
 * the renderer in a fixed order: beginClip(), the stencil, beginClipContent(), the node's own
 * subtree, endClip(). The stencil is not in the child list, so each lifecycle call is passed on to
 * it by hand.
 */
#include "engine/render/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace eng {

ClippingNode* ClippingNode::create() {
    return createObject<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil) {
    return createObject<ClippingNode>(stencil);
}

ClippingNode::~ClippingNode() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
}

bool ClippingNode::init() {
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil) {
    if (!Node::init()) return false;
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil_.get() == stencil) return;
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    stencil_ = stencil;
    // A stencil set while this node is running has missed both enter calls, so it gets them now.
    if (stencil_ && running_) {
        stencil_->onEnter();
        stencil_->onEnterTransitionDidFinish();
    }
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_ && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (stencil_) stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (stencil_ && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!visible_) return;
    if (!stencil_ || !stencil_->isVisible()) {
        // Nothing marked: an inverted node shows everything, a plain one nothing.
        if (inverted_) Node::visit(renderer, parentTransform);
        return;
    }
    // When the renderer declines to clip, the content is drawn whole and endClip() is not called.
    if (!renderer.beginClip(inverted_, alphaThreshold_)) {
        Node::visit(renderer, parentTransform);
        return;
    }
    // The stencil is placed in this node's space, as a child would be, so it moves along with the
    // content.
    stencil_->visit(renderer, parentTransform * getNodeToParentTransform());
    renderer.beginClipContent();
    Node::visit(renderer, parentTransform);
    renderer.endClip();
}

}  // namespace eng
