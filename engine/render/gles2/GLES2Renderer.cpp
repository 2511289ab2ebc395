/*
 * Draws textured triangles through OpenGL ES 2, collecting them into a segment before they reach
 * the GPU. submit() gives each draw a depth and sorts it into opaque or blended runs;
 * flushSegment() then cuts hidden quads, draws the opaque runs nearest first with the depth test,
 * and the blended ones in order over them. Whatever changes the target, the stencil or a GL object
 * that collected draws use must flush first, since a segment is drawn with the state found at its
 * flush. Render targets form a stack with the window at the bottom, each with its own projection,
 * clips and depth count. init() has to succeed on a current context before anything is drawn.
 */
#include "engine/render/gles2/GLES2Renderer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/OcclusionMask.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

// Primitives are uploaded straight from Vertex arrays: two position floats, two texture
// coordinates and four colour bytes, with no padding.
static_assert(sizeof(Vertex) == 20, "the vertex layout is sent to the GPU as it is");
static_assert(offsetof(Vertex, u) == 8 && offsetof(Vertex, color) == 16, "vertex layout");

namespace {

// A multiple of four, so 16383 whole quads fit. The greatest index is 65531, which stays clear of
// the marker below.
constexpr size_t kMaxBatchVertices = 65532;  // indices are 16 bits
// Marks the indices of a quad the occlusion test hid, until they are taken out: no run reaches it.
constexpr uint16_t kHiddenIndex = 0xFFFF;
// One stencil bit per nested clip, and the buffers have eight.
constexpr int kStencilLevels = 8;
// OpenGL ES 3's fence values (the ES 2 headers do not have them).
constexpr GLenum kSyncGpuCommandsComplete = 0x9117;
constexpr GLenum kTimeoutExpired = 0x911B;
// Every draw of a target gets its own depth, nearer than the one before: 2^-20 apart in the
// window's [0, 1] range, which 24 depth bits tell apart with room to spare.
constexpr unsigned kDepthSteps = (1u << 20) - 2;

// Serial 0 gives window depth 1 - 2^-20, just nearer than the cleared 1, so it passes GL_LESS. The
// last one, kDepthSteps - 1, gives 2^-19 and is still inside the range.
float depthFor(unsigned serial) {
    // The projection maps z to -z; window depth = (1 - z) / 2 = 1 - (serial + 1) * 2^-20.
    return float(serial + 1) * (2.f / float(1u << 20)) - 1.f;
}

// One nested clip. Its content shows where the bit is set, or where it is clear when inverted.
struct ClipLevel {
    GLuint bit = 0;
    bool inverted = false;
};

// One entry of the render target stack. Clips, projection and depth count live here, so popping a
// target brings back those of the one below.
struct Target {
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;
    bool discard = false;  // a render texture without GPU storage: draws go nowhere
    bool hasDepth = false;
    bool hasStencil = false;
    bool depthKnown = false;  // the depth buffer holds only this target's draws (or was cleared)
    // The serial the next draw gets; it starts again at 0 when the frame begins or the steps are
    // used up.
    unsigned depthSerial = 0;
    float viewWidth = 0.f, viewHeight = 0.f;  // design units drawn onto the target
    float projection[16] = {};
    // A number of its own for each projection set. A program remembers the last one it was given,
    // and bind() sends the matrix only when they differ.
    unsigned projectionSerial = 0;
    std::vector<ClipLevel> clips;
};

// Column by column: x from 0 to w and y from 0 to h map to -1 to 1, with y upwards. For a width of
// 1280, x = 640 gives 640 * 2 / 1280 - 1 = 0. Neither size may be zero.
void ortho(float* m, float w, float h) {
    std::memset(m, 0, sizeof(float) * 16);
    m[0] = 2.f / w;
    m[5] = 2.f / h;
    m[10] = -1.f;
    m[12] = -1.f;
    m[13] = -1.f;
    m[15] = 1.f;
}

GLenum primitiveMode(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Points:
            return GL_POINTS;
        case PrimitiveType::Lines:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::LineLoop:
            return GL_LINE_LOOP;
        case PrimitiveType::Triangles:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    // Reached only by a value outside the enumeration.
    return GL_TRIANGLES;
}

}  // namespace

// Everything the renderer changes while it runs. `targets` keeps at least the window: the
// constructor adds it and popRenderTarget() leaves it in place.
struct GLES2Renderer::State {
    Size design{1280.f, 720.f};
    int windowWidth = 1280;
    int windowHeight = 720;
    std::vector<Target> targets;  // [0] is the window
    // Source of the projection serials, raised with each projection that is set.
    unsigned serial = 1;

    // `white` is a 1x1 white texture, bound when a draw has no texture of its own.
    GLuint vbo = 0, ibo = 0, white = 0;
    // What draws must have in common to share one draw call. A null program means the standard
    // one, chosen by resolve() at the flush.
    struct Key {
        const Texture2D* texture = nullptr;
        GLProgram* program = nullptr;
        BlendFunc blend;
        bool operator==(const Key& o) const {
            return texture == o.texture && program == o.program && blend == o.blend;
        }
    };
    // What the GPU gets: the vertex with the draw's depth.
    struct GpuVertex {
        float x, y, z, u, v;
        Color4B color;
    };
    // A run of vertices and indices (relative to the run) drawn with one key. `white`: with
    // fill saving, every vertex is opaque white, so the colour can be left out of the drawing.
    struct Run {
        Key key;
        // Positions in the shared lists. drawRun() adds firstVertex through the attribute
        // pointers, which keeps the indices small enough for 16 bits however long the lists get.
        uint32_t firstVertex = 0, vertexCount = 0;
        uint32_t firstIndex = 0, indexCount = 0;
        bool white = true;
    };
    // The segment being collected: blended draws in order; opaque draws one run each, drawn
    // nearest first before the blended ones.
    std::vector<GpuVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<Run> batches;
    std::vector<GpuVertex> opaqueVertices;
    std::vector<uint16_t> opaqueIndices;
    std::vector<Run> opaques;
    // The opaque runs turned round and merged for upload. Members rather than locals, so their
    // memory is used again from segment to segment.
    std::vector<GpuVertex> staging;
    std::vector<uint16_t> stagingIndices;
    std::vector<Run> stagingRuns;
    // The segment's quads in the order they were drawn, for the occlusion test at its end.
    struct QuadRecord {
        bool front;       // in the opaque draws
        uint32_t vertex;  // its first corner there
        uint32_t index;   // its first index there (six of them)
        const Texture2D* texture;
        bool wholeOpaque;   // every pixel it draws is opaque
        bool opaqueTexels;  // its opaque texels come out opaque
    };
    std::vector<QuadRecord> quads;
    std::vector<OcclusionMask::Entry> occlusionEntries;
    // Which vertices belong to quads the occlusion test hid, and where the others go.
    std::vector<uint8_t> hiddenVertices, hiddenOpaqueVertices;
    // Scratch for one run at a time: the old place of a vertex in the run gives its new one.
    std::vector<uint16_t> remap;
    OcclusionMask occlusion;
    FrameCounter counter;

    // True from beginClip() to beginClipContent(), while draws only mark the stencil.
    bool writingStencil = false;
    // Below 1, textured draws that mark the stencil go through the alpha test program.
    float alphaThreshold = 1.f;

    // Cached GL state (forgotten after custom commands).
    GLuint boundProgram = 0;
    // ~0u stands for unknown; 0 would be a real state, no texture bound.
    GLuint boundTexture = ~0u;
    int blendState = -1;  // -1 unknown, 0 off, 1 on
    BlendFunc blendFunc{0, 0};

    // What a render texture's framebuffer has besides its colour: a depth and stencil buffer
    // when asked for one, otherwise a stencil buffer from the first clip drawn into it.
    struct Attachments {
        GLuint renderbuffer = 0;
        // Set only when depth was asked for at creation. A packed buffer that attachStencil() adds
        // later leaves it false.
        bool depth = false;
        int width = 0, height = 0;
    };
    // Keyed by framebuffer name. The renderbuffers are owned here and deleted with their
    // framebuffer; the colour texture is not.
    std::map<GLuint, Attachments> framebuffers;
    bool packedDepthStencil = false;
    bool initialised = false;
    bool inFrame = false;  // between beginFrame and endFrame

    // The fence set after the last frame drawn into the window, while the device may still be
    // drawing it. Fences come with OpenGL ES 3, loaded when the context has them.
    using Sync = void*;
    // Either all three are usable or fenceSync is null. A fence exists only when fenceSync made
    // it, so the other two are called without a check.
    Sync (*fenceSync)(GLenum, GLbitfield) = nullptr;
    GLenum (*clientWaitSync)(Sync, GLbitfield, uint64_t) = nullptr;
    void (*deleteSync)(Sync) = nullptr;
    Sync frameFence = nullptr;
    void dropFence() {
        if (frameFence) deleteSync(frameFence);
        frameFence = nullptr;
    }

    Target& top() { return targets.back(); }
};

// Makes no GL call, so it may run before there is a context. It only sets up the window target.
GLES2Renderer::GLES2Renderer() : s_(std::make_unique<State>()) {
    Target window;
    window.width = s_->windowWidth;
    window.height = s_->windowHeight;
    window.viewWidth = s_->design.width;
    window.viewHeight = s_->design.height;
    ortho(window.projection, s_->design.width, s_->design.height);
    window.projectionSerial = s_->serial++;
    s_->targets.push_back(window);
}

// The context must still be current. Without a finished init() nothing is released here.
GLES2Renderer::~GLES2Renderer() {
    if (!s_->initialised) return;
    // Everything made on this context dies with it.
    TextureCache::destroyInstance();
    // The shared caches go while this object is still the graphics device; it is unregistered
    // last, and only if no other device has taken its place.
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    if (s_->vbo) glDeleteBuffers(1, &s_->vbo);
    if (s_->ibo) glDeleteBuffers(1, &s_->ibo);
    if (s_->white) glDeleteTextures(1, &s_->white);
    s_->dropFence();
    if (graphicsDevice() == this) setGraphicsDevice(nullptr);
}

// Returns false without a current context or when a built-in program does not build. `getProc` may
// be null; then there are no fences and isBusyWithLastFrame() answers false.
bool GLES2Renderer::init(void* (*getProc)(const char*)) {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        log("GLES2Renderer: no current OpenGL ES context");
        return false;
    }
    // A loader may hand out functions the context does not have, so the version decides.
    int major = 0;
    // "OpenGL ES 3.2" gives 3 and turns fences on; "OpenGL ES 2.0" gives 2 and leaves them off.
    if (getProc && std::sscanf(reinterpret_cast<const char*>(version), "OpenGL ES %d", &major) == 1 &&
        major >= 3) {
        s_->fenceSync = reinterpret_cast<decltype(s_->fenceSync)>(getProc("glFenceSync"));
        s_->clientWaitSync = reinterpret_cast<decltype(s_->clientWaitSync)>(getProc("glClientWaitSync"));
        s_->deleteSync = reinterpret_cast<decltype(s_->deleteSync)>(getProc("glDeleteSync"));
        // Waiting and deleting are as necessary as setting, so one missing function turns fences
        // off altogether.
        if (!s_->clientWaitSync || !s_->deleteSync) s_->fenceSync = nullptr;
    }
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Decides whether a render texture can have depth at all, and which storage a later stencil
    // gets.
    s_->packedDepthStencil = ext && std::strstr(ext, "GL_OES_packed_depth_stencil");
    glGenBuffers(1, &s_->vbo);
    glGenBuffers(1, &s_->ibo);
    const uint8_t white[4] = {255, 255, 255, 255};
    // Registered before the built-in programs are compiled below, and taken back if one of them
    // fails.
    setGraphicsDevice(this);
    s_->white = createTexture(1, 1, white, false);
    // Programs made before the device existed are compiled when first used; the built-in
    // ones are compiled now so a broken driver shows at start.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const char* name :
         {GLProgram::SHADER_POSITION_TEXTURE_COLOR, GLProgram::SHADER_POSITION_COLOR,
          GLProgram::SHADER_POSITION_TEXTURE_COLOR_ALPHA_TEST, GLProgram::SHADER_POSITION_UNIFORM_COLOR}) {
        GLProgram* p = cache->getGLProgram(name);
        if (!p || !p->ensureProgram()) {
            log("GLES2Renderer: built-in program %s does not build", name);
            setGraphicsDevice(nullptr);
            return false;
        }
    }
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // Without it, submit() sends opaque draws down the blended path, in drawing order; the picture
    // is the same, with more pixels shaded.
    s_->targets.front().hasDepth = depthBits >= 16;
    s_->targets.front().hasStencil = true;  // asked for with the context
    // Off is the resting state: flushSegment() turns the test on for its own draws and off again.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    s_->initialised = true;
    return true;
}

// Only the window's projection follows the design size; render textures use their own pixel size.
// Nothing is flushed here, so it belongs between frames.
void GLES2Renderer::setDesignSize(const Size& size) {
    s_->design = size;
    Target& w = s_->targets.front();
    w.viewWidth = size.width;
    w.viewHeight = size.height;
    ortho(w.projection, size.width, size.height);
    // The new serial makes each program take the new matrix at its next bind.
    w.projectionSerial = s_->serial++;
}

void GLES2Renderer::setWindowPixelSize(int width, int height) {
    s_->windowWidth = width;
    s_->windowHeight = height;
    s_->targets.front().width = width;
    s_->targets.front().height = height;
    // With a render texture on top its viewport must stay; bindTarget() sets the window's when it
    // comes back.
    if (s_->targets.size() == 1) glViewport(0, 0, width, height);
}

int GLES2Renderer::getWindowPixelWidth() const {
    return s_->windowWidth;
}
int GLES2Renderer::getWindowPixelHeight() const {
    return s_->windowHeight;
}

// --- frame ---

namespace {

// The scale is pixels per design unit: 1920 pixels over 1280 units give 1.5. The lower limit of 1
// keeps the division from meeting zero.
void setCounterView(FrameCounter& counter, const Target& t) {
    float w = std::max(1.f, t.viewWidth), h = std::max(1.f, t.viewHeight);
    counter.setView(w, h, float(t.width) / w, float(t.height) / h);
}

}  // namespace

// Starts the counter and clears the top target. Draws still waiting in a segment are thrown away,
// not drawn.
void GLES2Renderer::beginFrame(const Color4F& clearColor) {
    s_->inFrame = true;
    s_->counter.beginFrame();
    s_->vertices.clear();
    s_->indices.clear();
    s_->batches.clear();
    s_->opaqueVertices.clear();
    s_->opaqueIndices.clear();
    s_->opaques.clear();
    s_->quads.clear();
    // With a render texture pushed, that one stays bound and is cleared instead of the window.
    if (s_->targets.size() == 1) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, s_->windowWidth, s_->windowHeight);
    }
    // glClear obeys the write masks, and clip content leaves the stencil mask at 0. The masks are
    // therefore opened before the clear, or old marks would remain.
    glDisable(GL_STENCIL_TEST);
    s_->top().clips.clear();
    s_->writingStencil = false;
    setMarkingStencil(false);
    glStencilMask(0xFF);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    glClearStencil(0);
    glClearDepthf(1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The clear has just reset depth, so the first opaque segment need not do it again.
    s_->top().depthKnown = true;
    s_->top().depthSerial = 0;
    setCounterView(s_->counter, s_->top());
}

// Draws the last segment, which is not counted as a broken batch, and sets a fence if the window
// was the target.
void GLES2Renderer::endFrame() {
    flushSegment(true);
    s_->counter.endFrame();
    s_->inFrame = false;
    if (s_->fenceSync && s_->targets.size() == 1) {
        // Only the newest frame is watched; a fence from the frame before is given up.
        s_->dropFence();
        s_->frameFence = s_->fenceSync(kSyncGpuCommandsComplete, 0);
        // Sent now, so the device starts on the frame and the fence is sure to come.
        glFlush();
    }
}

// Asks without waiting, as the timeout is zero. Any answer but "expired", a failure included,
// drops the fence and counts as not busy, so later calls return at once.
bool GLES2Renderer::isBusyWithLastFrame() {
    if (!s_->frameFence) return false;
    if (s_->clientWaitSync(s_->frameFence, 0, 0) == kTimeoutExpired) return true;
    s_->dropFence();
    return false;
}

unsigned GLES2Renderer::getDrawCalls() const {
    return s_->counter.last().drawCalls;
}
unsigned GLES2Renderer::getVerticesDrawn() const {
    return s_->counter.last().vertices;
}
RenderStats GLES2Renderer::getFrameStats() const {
    return s_->counter.last();
}

// --- batching ---

GLES2Renderer::Placed GLES2Renderer::submit(const Texture2D* texture, GLProgram* program,
                                            const BlendFunc& blend, const Vertex* v, size_t count,
                                            const uint16_t* idx, size_t indexCount, bool opaque,
                                            bool sameDepth, bool cull) {
    // Appends a draw to the segment and tells where it went. An empty Placed comes back when
    // nothing was added, which recordQuad() checks before it trusts the positions.
    State& s = *s_;
    Target& t = s.top();
    if (t.discard || count == 0 || indexCount == 0) return {};
    if (cull && isFillSaving() && s.counter.cull(v, count)) return {};
    // Such a list cannot be addressed with 16-bit indices even in a run of its own. It is logged
    // once, not in each frame.
    if (count > kMaxBatchVertices) {
        static bool told = false;
        if (!told) log("GLES2Renderer: a triangle list of %zu vertices is too big to draw; split it", count);
        told = true;
        return {};
    }
    // A draw that shares its predecessor's depth takes no new step, so it is let through; a flush
    // here would part the pair.
    if (t.depthSerial >= kDepthSteps && !sameDepth) {
        // Everything so far is drawn; the depth buffer starts again.
        flushSegment(false);
        // Makes the next opaque segment clear depth first. Otherwise the old, nearer values would
        // hide draws whose serials begin at 0 again.
        t.depthKnown = false;
        t.depthSerial = 0;
    }
    // With sameDepth the previous draw's serial is used again: after a draw at serial 5 the count
    // is 6, and this one gets depthFor(5) too. Under GL_LESS it then fails wherever an opaque
    // predecessor has painted.
    const float z = sameDepth && t.depthSerial > 0 ? depthFor(t.depthSerial - 1) : depthFor(t.depthSerial++);
    const State::Key key{texture, program, blend};
    // Opaque draws go in front only with a depth buffer, as their order is turned round. While the
    // stencil is marked, they stay in order with the others.
    const bool front = opaque && isFillSaving() && !s.writingStencil && t.hasDepth;
    s.counter.addTriangles(v, count, idx, indexCount, front);
    std::vector<State::GpuVertex>& vertices = front ? s.opaqueVertices : s.vertices;
    std::vector<uint16_t>& indices = front ? s.opaqueIndices : s.indices;
    // One run per opaque draw, since flushSegment() reads them backwards; it merges neighbours
    // with equal keys itself.
    if (front) {
        s.opaques.push_back({key, uint32_t(vertices.size()), 0, uint32_t(indices.size()), 0});
    } else if (s.batches.empty() || !(s.batches.back().key == key) ||
               s.batches.back().vertexCount + count > kMaxBatchVertices) {
        // Only a change of key counts as a broken batch. A run that is merely full does not.
        if (!s.batches.empty() && !(s.batches.back().key == key)) s.counter.addBrokenBatch();
        s.batches.push_back({key, uint32_t(vertices.size()), 0, uint32_t(indices.size()), 0});
    }
    State::Run& run = front ? s.opaques.back() : s.batches.back();
    // Fits 16 bits, because a run holds at most kMaxBatchVertices. The second quad of a run has
    // base 4, so its indices 0 1 2 2 1 3 become 4 5 6 6 5 7.
    const auto base = uint16_t(run.vertexCount);
    // Taken before the lists grow, so these are the positions of the first new vertex and index.
    const Placed placed{true, front, uint32_t(vertices.size()), uint32_t(indices.size())};
    // Grown once, then written: per-element push_back shows in the profile of big frames.
    const size_t vertexAt = vertices.size(), indexAt = indices.size();
    vertices.resize(vertexAt + count);
    indices.resize(indexAt + indexCount);
    State::GpuVertex* to = vertices.data() + vertexAt;
    bool white = isFillSaving();
    for (size_t i = 0; i < count; ++i) {
        to[i] = {v[i].x, v[i].y, z, v[i].u, v[i].v, v[i].color};
        white = white && v[i].color == Color4B{};
    }
    // One coloured vertex is enough to make the whole run keep its colours.
    run.white = run.white && white;
    uint16_t* toIndex = indices.data() + indexAt;
    for (size_t i = 0; i < indexCount; ++i) toIndex[i] = uint16_t(base + idx[i]);
    run.vertexCount += uint32_t(count);
    run.indexCount += uint32_t(indexCount);
    return placed;
}

// The corners are in strip order: the two triangles share the edge between corners 1 and 2.
void GLES2Renderer::drawQuad(const QuadCommand& quad) {
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    recordQuad(quad, submit(quad.texture, quad.program, quad.blend, quad.vertices, 4, kQuad, 6, quad.opaque,
                            false, true));
}

// A quad just submitted, for the occlusion test at the end of its segment. Under a clip or
// while the stencil is marked, draws do not paint every pixel they cover: none is recorded.
// Nor is a quad with its own program, whose vertex shader may put it elsewhere.
void GLES2Renderer::recordQuad(const QuadCommand& quad, const Placed& placed) {
    State& s = *s_;
    if (!placed.drawn || quad.program || !isFillSaving() || s.writingStencil || !s.top().clips.empty())
        return;
    // Whether texels that are opaque in the texture are still opaque on the target, given the
    // vertex alpha and the blend mode.
    const bool opaqueTexels =
        quad.texture && drawsOpaqueTexelsUnchanged(quad.vertices[0].color.a, quad.blend, quad.program);
    bool sameColour = true;
    // The test above looks at the alpha of corner 0 alone, so it holds for the quad only if the
    // other corners have the same colour.
    for (int k = 1; k < 4; ++k) sameColour = sameColour && quad.vertices[k].color == quad.vertices[0].color;
    s.quads.push_back(
        {placed.front, placed.at, placed.index, quad.texture, quad.opaque, opaqueTexels && sameColour});
}

// Back to front over the segment's quads: each is cut to what later opaque pixels leave
// showing (a hidden one folds into a point, which draws nothing), then adds its own opaque
// pixels to the mask. The picture is the same, with fewer pixels shaded.
void GLES2Renderer::cutHiddenQuads() {
    State& s = *s_;
    if (s.quads.empty()) return;
    const Target& t = s.top();
    const float w = std::max(1.f, t.viewWidth), h = std::max(1.f, t.viewHeight);
    // The mask works in the target's pixels, the quads in design units; the last two arguments are
    // the scale between them.
    s.occlusion.reset(t.width, t.height, float(t.width) / w, float(t.height) / h);
    std::vector<OcclusionMask::Entry>& entries = s.occlusionEntries;
    // Entry i belongs to quad i in both loops, so the order must stay the drawing order that
    // cutAll() works on.
    entries.resize(s.quads.size());
    for (size_t i = 0; i < s.quads.size(); ++i) {
        const State::QuadRecord& r = s.quads[i];
        // The recorded positions still hold, since a segment's lists only grow until its flush.
        const State::GpuVertex* v = &(r.front ? s.opaqueVertices : s.vertices)[r.vertex];
        OcclusionMask::Entry& e = entries[i];
        for (int k = 0; k < 4; ++k) {
            e.quad.x[k] = v[k].x;
            e.quad.y[k] = v[k].y;
            e.quad.u[k] = v[k].u;
            e.quad.v[k] = v[k].v;
        }
        e.texture = r.texture;
        e.wholeOpaque = r.wholeOpaque;
        e.covers = r.wholeOpaque || r.opaqueTexels;
    }
    // Leaves in each entry whether the quad is hidden or trimmed, and for a trimmed one the new
    // corners.
    s.occlusion.cutAll(entries);
    // One flag per vertex. Vertices from triangle lists and meshes are not recorded as quads and
    // keep 0.
    s.hiddenVertices.assign(s.vertices.size(), 0);
    s.hiddenOpaqueVertices.assign(s.opaqueVertices.size(), 0);
    bool hidden = false;
    for (size_t i = 0; i < s.quads.size(); ++i) {
        const State::QuadRecord& r = s.quads[i];
        const OcclusionMask::Entry& e = entries[i];
        if (e.cut == OcclusionMask::Cut::Hidden) {
            // Its triangles leave the lists: the GPU neither shades its corners nor sets up its
            // triangles.
            uint16_t* idx = &(r.front ? s.opaqueIndices : s.indices)[r.index];
            std::fill(idx, idx + 6, kHiddenIndex);
            std::vector<uint8_t>& corners = r.front ? s.hiddenOpaqueVertices : s.hiddenVertices;
            std::fill(corners.begin() + r.vertex, corners.begin() + r.vertex + 4, uint8_t(1));
            hidden = true;
        } else if (e.cut == OcclusionMask::Cut::Trimmed) {
            // Position and texture coordinates change together, so the picture does not shift;
            // depth and colour stay.
            State::GpuVertex* v = &(r.front ? s.opaqueVertices : s.vertices)[r.vertex];
            for (int k = 0; k < 4; ++k) {
                v[k].x = e.quad.x[k];
                v[k].y = e.quad.y[k];
                v[k].u = e.quad.u[k];
                v[k].v = e.quad.v[k];
            }
        }
    }
    s.counter.addLeftOut(s.occlusion.pixelsLeftOut());
    // Must happen before the next segment: the positions in the records mean nothing once the
    // lists are compacted or cleared.
    s.quads.clear();
    if (hidden) dropHiddenTriangles();
}

// The triangles of hidden quads out of the index lists, each run keeping what is left of its
// own in order.
void GLES2Renderer::dropHiddenTriangles() {
    State& s = *s_;
    // Their corners go too, so that less is uploaded; each run's indices follow its vertices.
    const auto compact = [&s](std::vector<State::GpuVertex>& vertices, const std::vector<uint8_t>& hidden,
                              std::vector<uint16_t>& indices, std::vector<State::Run>& runs) {
        // The lists are packed in place. Runs follow one another in them and the writing position
        // never passes the reading one, so nothing is overwritten before it is read.
        size_t vertexTo = 0, indexTo = 0;
        for (State::Run& run : runs) {
            const size_t first = run.firstVertex, count = run.vertexCount;
            // Entries of hidden vertices keep old values, which do no harm: only a quad's own six
            // indices name its corners, and those are marked.
            s.remap.resize(count);
            run.firstVertex = uint32_t(vertexTo);
            for (size_t k = 0; k < count; ++k) {
                if (hidden[first + k]) continue;
                // In a run of two quads with the first hidden, vertices 4 to 7 become 0 to 3, and
                // the indices 4 5 6 6 5 7 become 0 1 2 2 1 3.
                s.remap[k] = uint16_t(vertexTo - run.firstVertex);
                vertices[vertexTo++] = vertices[first + k];
            }
            run.vertexCount = uint32_t(vertexTo - run.firstVertex);
            const size_t from = run.firstIndex, end = from + run.indexCount;
            run.firstIndex = uint32_t(indexTo);
            // An index beyond the run's vertices, which a caller's list might hold, becomes 0
            // rather than reading past the end of `remap`.
            for (size_t i = from; i < end; ++i)
                if (indices[i] != kHiddenIndex)
                    indices[indexTo++] = indices[i] < count ? s.remap[indices[i]] : 0;
            // A run with nothing left has a count of 0, and drawRun() skips it.
            run.indexCount = uint32_t(indexTo - run.firstIndex);
        }
        vertices.resize(vertexTo);
        indices.resize(indexTo);
    };
    compact(s.vertices, s.hiddenVertices, s.indices, s.batches);
    compact(s.opaqueVertices, s.hiddenOpaqueVertices, s.opaqueIndices, s.opaques);
}

// Draws a quad whose middle is known to be opaque in two parts: the middle without blending among
// the opaque draws, then the whole quad blended at the same depth. The depth test drops the whole
// one's pixels over the middle, so just the rim is blended.
void GLES2Renderer::drawQuadWithOpaqueMiddle(const QuadCommand& whole, const QuadCommand& middle) {
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    // The same conditions as in submit(). If the middle could not go in front, it would be blended
    // under the whole quad and painted twice.
    if (!isFillSaving() || s_->writingStencil || !s_->top().hasDepth) {
        drawQuad(whole);
        return;
    }
    // Culled as a whole: the middle lies inside.
    if (s_->counter.cull(whole.vertices, 4)) return;
    // recordQuad() reads the flag from the command, so it is set on a copy.
    QuadCommand opaqueMiddle = middle;
    opaqueMiddle.opaque = true;
    // The middle must come first: it takes the new depth step, which the whole quad then shares.
    recordQuad(opaqueMiddle, submit(middle.texture, middle.program, middle.blend, middle.vertices, 4, kQuad,
                                    6, true, false, false));
    recordQuad(whole, submit(whole.texture, whole.program, whole.blend, whole.vertices, 4, kQuad, 6, false,
                             true, false));
    // Both parts were counted in full, but the middle's pixels are painted once.
    s_->counter.subtractQuadPixels(middle.vertices);
}

// Blended in drawing order and not recorded for the occlusion test.
void GLES2Renderer::drawTriangles(const TrianglesCommand& t) {
    submit(t.texture, t.program, t.blend, t.vertices.data(), t.vertices.size(), t.indices.data(),
           t.indices.size(), false, false, true);
}

// May be opaque and then takes part in the depth test, but it is no quad, so the occlusion mask
// neither cuts it nor hides others with it.
void GLES2Renderer::drawMesh(const MeshCommand& m) {
    submit(m.texture, m.program, m.blend, m.vertices, m.vertexCount, m.indices, m.indexCount, m.opaque, false,
           true);
}

namespace {

// Binds the program, its projection and uniform values, the textures and the blend mode.
struct Binder {
    // The cached GL state lives in State, so it outlasts the Binder, which is made anew for each
    // flush.
    GLES2Renderer::State& s;

    // `white`: every vertex is opaque white, so the standard program may leave the colour out.
    GLProgram* resolve(const Texture2D* texture, GLProgram* program, bool white = false) {
        GLProgramCache* cache = GLProgramCache::getInstance();
        // Not while an alpha threshold is in force, as the test needs its own program. If the
        // plain program does not build, the standard one below takes over.
        if (!program && texture && white && !(s.writingStencil && s.alphaThreshold < 1.f)) {
            GLProgram* plain = cache->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE);
            if (plain && plain->ensureProgram()) return plain;
        }
        GLProgram* standard = cache->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_COLOR);
        if (!program) program = texture ? standard : cache->getGLProgram(GLProgram::SHADER_POSITION_COLOR);
        // Only the standard textured program is replaced. A draw with a different program, or
        // without a texture, marks the stencil with its whole shape.
        if (s.writingStencil && s.alphaThreshold < 1.f && program == standard) {
            program = cache->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_COLOR_ALPHA_TEST);
            if (program) program->setUniformFloat("u_alphaValue", s.alphaThreshold);
        }
        return program;
    }

    // Only unit 0 is cached. Unit 0 is also the active one on return, which the early exit relies
    // on.
    void bindTexture(int unit, GLuint name) {
        if (unit == 0 && s.boundTexture == name) return;
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, name);
        if (unit != 0) glActiveTexture(GL_TEXTURE0);
        if (unit == 0) s.boundTexture = name;
    }

    // Returns false when there is no usable program; the caller must then skip the draw.
    bool bind(const Texture2D* texture, GLProgram* program, const BlendFunc& blend) {
        GLuint id = program ? program->ensureProgram() : 0;
        if (!id) return false;
        if (s.boundProgram != id) {
            glUseProgram(id);
            s.boundProgram = id;
        }
        Target& t = s.targets.back();
        // GL keeps uniform values per program, so each one needs the matrix again after a change
        // of target or design size.
        if (program->getProjectionLocation() >= 0 && program->projectionSerial != t.projectionSerial) {
            glUniformMatrix4fv(program->getProjectionLocation(), 1, GL_FALSE, t.projection);
            program->projectionSerial = t.projectionSerial;
        }
        if (program->getTextureLocation() >= 0) glUniform1i(program->getTextureLocation(), 0);
        // Sent with each bind, since nothing records whether a value has changed.
        for (const auto& [name, u] : program->getUniforms()) {
            // The linked program does not use this one.
            if (u.location < 0) continue;
            switch (u.components) {
                case 0:
                    if (u.texture && u.texture->getName()) {
                        bindTexture(u.unit, u.texture->getName());
                        glUniform1i(u.location, u.unit);
                    }
                    break;
                case 1:
                    glUniform1f(u.location, u.value[0]);
                    break;
                case 2:
                    glUniform2f(u.location, u.value[0], u.value[1]);
                    break;
                case 3:
                    glUniform3f(u.location, u.value[0], u.value[1], u.value[2]);
                    break;
                default:
                    glUniform4f(u.location, u.value[0], u.value[1], u.value[2], u.value[3]);
                    break;
            }
        }
        // Bound after the uniforms' textures, so that unit 0 ends up with the draw's own.
        bindTexture(0, texture && texture->getName() ? texture->getName() : s.white);
        if (blend == BlendFunc::DISABLE) {
            if (s.blendState != 0) glDisable(GL_BLEND);
            s.blendState = 0;
        } else {
            if (s.blendState != 1) glEnable(GL_BLEND);
            s.blendState = 1;
            // GL remembers the blend function while blending is off, so the cached one stays right
            // through opaque draws.
            if (s.blendFunc != blend) glBlendFunc(blend.src, blend.dst);
            s.blendFunc = blend;
        }
        return true;
    }

    // The plain vertex layout (primitives), straight from memory in a buffer of its own.
    void vertexArrays(const Vertex* data, size_t count) {
        // The buffer is shared with the segments, whose contents this replaces. That is harmless,
        // as each flush uploads its own again.
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(Vertex)), data, GL_STREAM_DRAW);
        enableAttributes();
        // With two components GL sets z to 0. Primitives are drawn with the depth test off, so it
        // does not matter.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, x)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, u)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, color)));
    }

    void enableAttributes() {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    }

    // Uploads a segment's vertices and indices; runs then point into them.
    void upload(const std::vector<GLES2Renderer::State::GpuVertex>& vertices,
                const std::vector<uint16_t>& indices) {
        using V = GLES2Renderer::State::GpuVertex;
        // The attribute pointers are not set here, because each run needs its own start.
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(V)), vertices.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                     GL_STREAM_DRAW);
        enableAttributes();
    }

    // The blend mode is passed separately from the key because opaque runs are drawn with blending
    // off, whatever their key says.
    void drawRun(const GLES2Renderer::State::Run& run, const BlendFunc& blend) {
        using V = GLES2Renderer::State::GpuVertex;
        if (run.indexCount == 0) return;  // all of it hidden
        GLProgram* program = resolve(run.key.texture, run.key.program, run.white);
        if (!bind(run.key.texture, program, blend)) return;
        // ES 2 has no base vertex for indexed draws, so the start of the run goes into the
        // pointers. A GpuVertex takes 24 bytes: a run that starts at vertex 100 begins at byte
        // 2400.
        const size_t base = size_t(run.firstVertex) * sizeof(V);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<const void*>(base + offsetof(V, x)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<const void*>(base + offsetof(V, u)));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V),
                              reinterpret_cast<const void*>(base + offsetof(V, color)));
        glDrawElements(GL_TRIANGLES, GLsizei(run.indexCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(size_t(run.firstIndex) * sizeof(uint16_t)));
        s.counter.addDrawCall();
    }
};

}  // namespace

// Needed before a change to state the collected draws depend on. With draws waiting, it costs a
// broken batch.
void GLES2Renderer::flush() {
    flushSegment(false);
}

// Draws what was collected and empties the lists. `frameEnd` only keeps the frame's natural end
// from counting as a broken batch.
void GLES2Renderer::flushSegment(bool frameEnd) {
    State& s = *s_;
    cutHiddenQuads();
    if (s.batches.empty() && s.opaques.empty()) return;
    Binder b{s};
    const bool depth = !s.opaques.empty();
    if (depth) {
        Target& t = s.top();
        glDepthMask(GL_TRUE);
        // Depth is cleared only once an opaque draw needs it. From then on the target's later
        // segments go on with the same buffer, as their serials are nearer still. The clear obeys
        // the depth mask, so that is opened first.
        if (!t.depthKnown) {
            glClearDepthf(1.f);
            glClear(GL_DEPTH_BUFFER_BIT);
            t.depthKnown = true;
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Nearest first, so the depth test drops what later (nearer) opaque draws hide.
        s.staging.clear();
        s.stagingIndices.clear();
        s.stagingRuns.clear();
        // Walks backwards and joins neighbours with equal keys. Opaque draws A, A, B become B
        // first and then both A in one run.
        for (size_t i = s.opaques.size(); i-- > 0;) {
            const State::Run& o = s.opaques[i];
            if (s.stagingRuns.empty() || !(s.stagingRuns.back().key == o.key) ||
                s.stagingRuns.back().vertexCount + o.vertexCount > kMaxBatchVertices) {
                if (!s.stagingRuns.empty() && !(s.stagingRuns.back().key == o.key))
                    s.counter.addBrokenBatch();
                s.stagingRuns.push_back(
                    {o.key, uint32_t(s.staging.size()), 0, uint32_t(s.stagingIndices.size()), 0});
            }
            State::Run& run = s.stagingRuns.back();
            run.white = run.white && o.white;
            // The indices were relative to the draw's own run; the base makes them relative to the
            // merged one.
            const auto base = uint16_t(run.vertexCount);
            s.staging.insert(s.staging.end(), s.opaqueVertices.begin() + o.firstVertex,
                             s.opaqueVertices.begin() + o.firstVertex + o.vertexCount);
            for (uint32_t k = 0; k < o.indexCount; ++k)
                s.stagingIndices.push_back(uint16_t(base + s.opaqueIndices[o.firstIndex + k]));
            run.vertexCount += o.vertexCount;
            run.indexCount += o.indexCount;
        }
        b.upload(s.staging, s.stagingIndices);
        // Every pixel of these draws is opaque, so blending would change nothing and only cost
        // time.
        for (const State::Run& run : s.stagingRuns) b.drawRun(run, BlendFunc::DISABLE);
        // The blended draws are tested against the opaque ones but leave depth alone.
        glDepthMask(GL_FALSE);
    }
    if (!s.batches.empty()) {
        // Replaces the opaque vertices in the same buffers. GL lets draws already issued finish
        // with the old contents.
        b.upload(s.vertices, s.indices);
        // Without opaque draws in the segment the depth test is off here, which is right: whatever
        // earlier segments drew lies behind.
        for (const State::Run& run : s.batches) b.drawRun(run, run.key.blend);
    }
    if (depth) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    if (!frameEnd) s.counter.addBrokenBatch();
    // clear() keeps the memory, so the next segment fills it without allocating.
    s.vertices.clear();
    s.indices.clear();
    s.batches.clear();
    s.opaqueVertices.clear();
    s.opaqueIndices.clear();
    s.opaques.clear();
}

// Runs the command at once, after the draws collected so far. Framebuffer, viewport, colour mask
// and stencil are not put back here, so the command must leave them as it found them.
void GLES2Renderer::addCustomCommand(std::function<void()> command) {
    flush();
    if (!command) return;
    command();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // The command may have changed any of these. The values are ones no draw asks for, so the next
    // bind() sets its state afresh.
    s_->boundProgram = 0;
    s_->boundTexture = ~0u;
    s_->blendState = -1;
    s_->blendFunc = {0, 0};
}

// Not batched: the segment is flushed and the primitives go out at once, which keeps the drawing
// order but costs a draw call each time.
void GLES2Renderer::drawPrimitives(const PrimitivesCommand& p) {
    flush();
    if (s_->top().discard || p.vertices.empty()) return;
    if (isFillSaving() && s_->counter.cull(p.vertices.data(), p.vertices.size())) return;
    Binder b{*s_};
    GLProgram* program = b.resolve(p.texture, p.program);
    if (!b.bind(p.texture, program, p.blend)) return;
    b.vertexArrays(p.vertices.data(), p.vertices.size());
    glLineWidth(p.lineWidth);
    glDrawArrays(primitiveMode(p.type), 0, GLsizei(p.vertices.size()));
    s_->counter.addDrawCall();
    // Null indices: the vertices are counted as they stand.
    s_->counter.addTriangles(p.vertices.data(), p.vertices.size(), nullptr, 0);
}

// --- clipping ---

namespace {

// Sets the stencil test for drawing inside the given clips, or turns it off when there are none.
void applyClipContent(const std::vector<ClipLevel>& clips) {
    if (clips.empty()) {
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        return;
    }
    // All levels are tested in one comparison. A normal clip with bit 1 and an inverted one inside
    // it with bit 2 give mask 3 and reference 1: bit 1 must be set and bit 2 clear.
    GLuint mask = 0, ref = 0;
    for (const ClipLevel& c : clips) {
        mask |= c.bit;
        if (!c.inverted) ref |= c.bit;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, GLint(ref), mask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Content must not alter the marks, as they are still needed for the draws after it.
    glStencilMask(0);
}

}  // namespace

// Starts marking: draws up to beginClipContent() set the level's bit instead of painting. After a
// false return no level was added, so endClip() must not be called for it, or it would end the
// clip around it.
bool GLES2Renderer::beginClip(bool inverted, float alphaThreshold) {
    flush();
    Target& t = s_->top();
    if (int(t.clips.size()) >= kStencilLevels) {
        log("GLES2Renderer: clipping nested deeper than %d levels is drawn unclipped", kStencilLevels);
        return false;
    }
    // A render texture gets its stencil buffer only now, with its first clip.
    if (!t.hasStencil && !attachStencil()) return false;
    // The depth of nesting picks the bit: the third clip gets 1 << 2 = 4.
    ClipLevel level{GLuint(1u << t.clips.size()), inverted};
    t.clips.push_back(level);
    glEnable(GL_STENCIL_TEST);
    // Set before the clear, so that only this level's bit is wiped and the marks of the outer
    // clips remain.
    glStencilMask(level.bit);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // Fragments of the stencil never reach the colour buffer; they only set the level's bit.
    glStencilFunc(GL_NEVER, GLint(level.bit), level.bit);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    s_->writingStencil = true;
    setMarkingStencil(true);
    s_->alphaThreshold = alphaThreshold;
    return true;
}

// The flush must come first: the waiting draws belong to the marks and need the marking state.
void GLES2Renderer::beginClipContent() {
    flush();
    s_->writingStencil = false;
    setMarkingStencil(false);
    applyClipContent(s_->top().clips);
}

void GLES2Renderer::endClip() {
    flush();
    Target& t = s_->top();
    // The bit stays set in the buffer. The remaining levels do not test it, and the next clip at
    // this depth clears it first.
    if (!t.clips.empty()) t.clips.pop_back();
    s_->writingStencil = false;
    setMarkingStencil(false);
    applyClipContent(t.clips);
}

// --- render targets ---

namespace {

// The stencil test belongs to the context, not to the framebuffer, so the target's clips have to
// be set up again with it.
void bindTarget(const Target& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(0, 0, t.width, t.height);
    applyClipContent(t.clips);
}

}  // namespace

// Draws go to this target until popRenderTarget(). A null `clear` keeps what the texture holds.
void GLES2Renderer::pushRenderTarget(const RenderTarget& target, const Color4F* clear) {
    flush();
    Target t;
    t.framebuffer = target.framebuffer;
    t.width = target.width;
    t.height = target.height;
    // Nothing is bound for such a target, but it is still pushed, so that the matching pop takes
    // away the right entry.
    t.discard = target.framebuffer == 0;
    if (auto it = s_->framebuffers.find(t.framebuffer); it != s_->framebuffers.end()) {
        t.hasDepth = it->second.depth;
        t.hasStencil = it->second.renderbuffer != 0;
    }
    // At least 1, as ortho() divides by it.
    t.viewWidth = float(std::max(1, t.width));
    t.viewHeight = float(std::max(1, t.height));
    ortho(t.projection, t.viewWidth, t.viewHeight);
    t.projectionSerial = s_->serial++;
    s_->targets.push_back(t);
    setCounterView(s_->counter, t);
    if (t.discard) return;
    bindTarget(t);
    if (clear) {
        // `t` was copied onto the stack, so the flag goes to the entry there. Without a clear it
        // stays false, and the first opaque segment clears depth itself.
        s_->top().depthKnown = true;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilMask(0xFF);
        glDepthMask(GL_TRUE);
        glClearDepthf(1.f);
        glClearColor(clear->r, clear->g, clear->b, clear->a);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
}

// The flush has to come while the old target is still on top and bound. The window itself is never
// popped.
void GLES2Renderer::popRenderTarget() {
    flush();
    if (s_->targets.size() <= 1) return;
    s_->targets.pop_back();
    bindTarget(s_->top());
    setCounterView(s_->counter, s_->top());
    s_->writingStencil = false;
    setMarkingStencil(false);
}

// --- device ---

uint32_t GLES2Renderer::createTexture(int width, int height, const uint8_t* rgba, bool linearFilter) {
    // Returns 0 on failure. No flush is needed: collected draws bind their texture at their own
    // flush.
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    s_->boundTexture = name;
    GLint filter = linearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // ES 2 samples textures whose sides are no powers of two only with clamping and without
    // mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        log("GLES2Renderer: texture upload of %dx%d failed (0x%04X)", width, height, unsigned(e));
        glDeleteTextures(1, &name);
        // GL drops the binding of a deleted texture, so the cached name would be wrong.
        s_->boundTexture = ~0u;
        return 0;
    }
    return name;
}

// The filter belongs to the texture, so it also holds for its draws still waiting in the segment.
void GLES2Renderer::setTextureFilter(uint32_t texture, bool linearFilter) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    s_->boundTexture = texture;
    GLint filter = linearFilter ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void GLES2Renderer::deleteTexture(uint32_t texture) {
    // A batch may still refer to it.
    flush();
    GLuint name = texture;
    glDeleteTextures(1, &name);
    // GL may give the name to a new texture; with the old name still cached, bindTexture() would
    // skip binding it.
    if (s_->boundTexture == texture) s_->boundTexture = ~0u;
}

namespace {

// Returns 0 when the source does not compile; the log then has the driver's message on one line.
GLuint compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(shader, sizeof(info) - 1, nullptr, info);
        for (char& c : info)
            if (c == '\n') c = ' ';
        log("GLES2Renderer: %s shader does not compile: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
            info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Returns 0 when a shader does not compile or the program does not link, with nothing left behind.
uint32_t GLES2Renderer::createProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                      const std::vector<std::pair<std::string, int>>& attributes) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations count only from the next link, so they are bound before it. The vertex pointers
    // rely on these fixed numbers.
    for (const auto& [name, location] : attributes)
        glBindAttribLocation(program, GLuint(location), name.c_str());
    glLinkProgram(program);
    // They are only marked for deletion: GL keeps attached shaders until the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    // The compiler's built-in library and the compile's own memory (several MB, in many small
    // blocks) are made again for the next program; programs are few, built at start and for the
    // odd effect, so between them neither is kept, and the pages go back to the system.
    glReleaseShaderCompiler();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(program, sizeof(info) - 1, nullptr, info);
        for (char& c : info)
            if (c == '\n') c = ' ';
        log("GLES2Renderer: program does not link: %s", info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// -1 when the program has no such uniform in use; bind() skips those.
int GLES2Renderer::getUniformLocation(uint32_t program, const std::string& name) {
    return glGetUniformLocation(program, name.c_str());
}

// Collected draws may still need the program. The cached name is forgotten because GL may hand it
// out again, and glUseProgram would then be skipped.
void GLES2Renderer::deleteProgram(uint32_t program) {
    flush();
    if (s_->boundProgram == program) s_->boundProgram = 0;
    glDeleteProgram(program);
}

// The caller keeps the texture. Returns 0 when the framebuffer is incomplete.
uint32_t GLES2Renderer::createFramebuffer(uint32_t texture, int width, int height, bool depth) {
    flush();
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    State::Attachments attachments{0, false, width, height};
    // Without the packed format the depth wish is dropped: the target then draws opaque quads in
    // order like blended ones.
    if (depth && s_->packedDepthStencil) {
        glGenRenderbuffers(1, &attachments.renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, attachments.renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  attachments.renderbuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  attachments.renderbuffer);
        attachments.depth = true;
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The collected target is bound again before the result is looked at, so both ways out leave
    // it in place.
    glBindFramebuffer(GL_FRAMEBUFFER, s_->top().framebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("GLES2Renderer: framebuffer %dx%d incomplete (0x%04X)", width, height, unsigned(status));
        if (attachments.renderbuffer) glDeleteRenderbuffers(1, &attachments.renderbuffer);
        glDeleteFramebuffers(1, &fb);
        return 0;
    }
    s_->framebuffers[fb] = attachments;
    return fb;
}

// A render texture's first clip: the stencil buffer its framebuffer did without so far. The
// framebuffer is the bound one (the top target's).
bool GLES2Renderer::attachStencil() {
    Target& t = s_->top();
    auto it = s_->framebuffers.find(t.framebuffer);
    // The window and targets without storage are not in the map.
    if (it == s_->framebuffers.end()) return false;
    State::Attachments& a = it->second;
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (s_->packedDepthStencil) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, a.width, a.height);
        // The packed buffer has to be attached to both points, but hasDepth stays false: opaque
        // draws on this target keep to the blended path.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, a.width, a.height);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        log("GLES2Renderer: no stencil buffer for a %dx%d render texture; its clipping is drawn unclipped",
            a.width, a.height);
        // Both points are freed, so the framebuffer is complete again with colour alone and can go
        // on without clipping.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &rb);
        return false;
    }
    // Kept in the map, so that later pushes of this target find the stencil and
    // deleteFramebuffer() releases it. Its contents are undefined, but beginClip() clears a
    // level's bit before use.
    a.renderbuffer = rb;
    t.hasStencil = true;
    return true;
}

// Its own renderbuffer goes with it; the colour texture is left to the caller.
void GLES2Renderer::deleteFramebuffer(uint32_t framebuffer) {
    flush();
    GLuint fb = framebuffer;
    auto it = s_->framebuffers.find(fb);
    if (it != s_->framebuffers.end()) {
        if (it->second.renderbuffer) glDeleteRenderbuffers(1, &it->second.renderbuffer);
        s_->framebuffers.erase(it);
    }
    glDeleteFramebuffers(1, &fb);
}

// Fills `rgba` with width * height * 4 bytes, top row first. x and y count from the lower left
// corner, as GL does. After a failure the contents of `rgba` are not to be used.
bool GLES2Renderer::readPixels(uint32_t framebuffer, int x, int y, int width, int height,
                               std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return false;
    // Outside a frame and any render texture, the window shows the last step even if its frame
    // was left undrawn.
    if (framebuffer == 0 && !s_->inFrame && s_->targets.size() == 1) drawSkippedWindowFrame();
    // Waiting draws may be part of the picture that is asked for.
    flush();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLenum e = glGetError();
    // Done before the error check, so that a failed read also leaves the current target bound.
    glBindFramebuffer(GL_FRAMEBUFFER, s_->top().framebuffer);
    if (e != GL_NO_ERROR) return false;
    // GL rows run bottom-up.
    size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With 5 rows, 0 and 4 change places, then 1 and 3; the middle
    // one stays.
    for (int r = 0; r < height / 2; ++r) {
        uint8_t* a = &rgba[size_t(r) * row];
        uint8_t* b = &rgba[size_t(height - 1 - r) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

// Reading an error clears it in GL, so the same one is not reported twice.
uint32_t GLES2Renderer::getError() {
    return glGetError();
}

}  // namespace eng
