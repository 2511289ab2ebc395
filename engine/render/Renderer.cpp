/*
 * Backend-independent parts of the renderer: the test for leaving out blending, the fallback that
 * copies a mesh into owned vectors for drawTriangles, and the catch-up draw of a skipped window
 * frame.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Director.h"

namespace eng {

bool drawsOpaqueTexelsUnchanged(uint8_t alpha, const BlendFunc& blend, const GLProgram* program) {
    // Other programs may change alpha or colour in ways only they know.
    if (alpha != 255 || program) return false;
    // At source alpha 1 the destination's weight is 1 - 1 = 0, or blending is off.
    return blend == BlendFunc::ALPHA_NON_PREMULTIPLIED || blend == BlendFunc::ALPHA_PREMULTIPLIED ||
           blend == BlendFunc::DISABLE;
}

void Renderer::drawMesh(const MeshCommand& mesh) {
    TrianglesCommand t;
    t.texture = mesh.texture;
    t.program = mesh.program;
    t.blend = mesh.blend;
    t.vertices.assign(mesh.vertices, mesh.vertices + mesh.vertexCount);
    t.indices.assign(mesh.indices, mesh.indices + mesh.indexCount);
    drawTriangles(t);
}

void Renderer::drawSkippedWindowFrame() {
    Director* director = Director::getInstanceIfExists();
    // Another renderer has no window frame to catch up on.
    if (director && director->getRenderer() == this) director->drawSkippedFrame();
}

}  // namespace eng
