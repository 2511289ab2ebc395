/*
 * Builds shader programs, stores the values of their uniforms and keeps a cache of named programs.
 * Sources and attribute bindings are only recorded until link(), which compiles through the
 * graphics device when there is one; otherwise ensureProgram() does it once a device exists.
 * Setters write to a map that the drawing backend reads, so values outlive a relink, while
 * resolveLocations() refreshes the locations cached beside them. The cache compiles the built-in
 * sources through the same path as callers' own shaders.
 */
#include "engine/render/GLProgram.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

const char* kStandardVertex = R"(attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_projection;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* kStandardFragment = R"(precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

const char* kTextureVertex = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_projection;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_projection * a_position;
    v_texCoord = a_texCoord;
}
)";

const char* kTextureFragment = R"(precision mediump float;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// Tests the alpha after the vertex colour is applied: texture 0.5 times vertex 0.5 gives 0.25,
// dropped at a threshold of 0.25 or more. At threshold 0 only fully transparent pixels go.
const char* kAlphaTestFragment = R"(precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alphaValue;
void main() {
    vec4 c = v_color * texture2D(u_texture, v_texCoord);
    if (c.a <= u_alphaValue) discard;
    gl_FragColor = c;
}
)";

const char* kColorVertex = R"(attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_projection;
varying lowp vec4 v_color;
void main() {
    gl_Position = u_projection * a_position;
    v_color = a_color;
}
)";

const char* kColorFragment = R"(precision mediump float;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// gl_PointSize matters only when points are drawn; lines and triangles ignore it.
const char* kUniformColorVertex = R"(attribute vec4 a_position;
uniform mat4 u_projection;
uniform float u_pointSize;
void main() {
    gl_Position = u_projection * a_position;
    gl_PointSize = u_pointSize;
}
)";

const char* kUniformColorFragment = R"(precision mediump float;
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
}
)";

}  // namespace

const char* GLProgram::standardVertexSource() {
    return kStandardVertex;
}
const char* GLProgram::standardFragmentSource() {
    return kStandardFragment;
}

GLProgram* GLProgram::create() {
    return createObject<GLProgram>();
}

// Attributes are bound before link() because GL applies bindings only at link time;
// updateUniforms() follows, as locations exist only in a linked program.
GLProgram* GLProgram::createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    GLProgram* p = create();
    if (!p->initWithFilenames(vertexFile, fragmentFile)) return nullptr;
    p->bindStandardAttributes();
    if (!p->link()) return nullptr;
    p->updateUniforms();
    return p;
}

GLProgram* GLProgram::createWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    GLProgram* p = create();
    if (!p->initWithSources(vertexSource, fragmentSource)) return nullptr;
    p->bindStandardAttributes();
    if (!p->link()) return nullptr;
    p->updateUniforms();
    return p;
}

// Without a device there is nothing to release the handle through, so it is just dropped.
GLProgram::~GLProgram() {
    if (program_ && graphicsDevice()) graphicsDevice()->deleteProgram(program_);
}

bool GLProgram::initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    FileUtils* fu = FileUtils::getInstance();
    std::string vs = fu->getStringFromFile(vertexFile);
    std::string fs = fu->getStringFromFile(fragmentFile);
    if (vs.empty() || fs.empty()) {
        // When both files are missing, only the vertex file is named.
        log("GLProgram: missing shader source %s", (vs.empty() ? vertexFile : fragmentFile).c_str());
        return false;
    }
    return initWithSources(vs, fs);
}

// Only stores the sources: a program already linked keeps drawing with the old ones until the next
// link().
bool GLProgram::initWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    if (vertexSource.empty() || fragmentSource.empty()) {
        log("GLProgram: empty shader source");
        return false;
    }
    vertexSource_ = vertexSource;
    fragmentSource_ = fragmentSource;
    return true;
}

// Keeps one entry per name, the last location winning. A change takes effect at the next link().
void GLProgram::bindAttribLocation(const std::string& name, int location) {
    for (auto& a : attributes_)
        if (a.first == name) {
            a.second = location;
            return;
        }
    attributes_.emplace_back(name, location);
}

void GLProgram::bindStandardAttributes() {
    bindAttribLocation(ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION);
    bindAttribLocation(ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR);
    bindAttribLocation(ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD);
}

// Headless this succeeds without compiling, so shader errors show up only once a device builds the
// program.
bool GLProgram::link() {
    if (vertexSource_.empty() || fragmentSource_.empty()) {
        log("GLProgram: link without shader sources");
        return false;
    }
    // Set before the build, since ensureProgram() does nothing while linked_ is false.
    linked_ = true;
    if (graphicsDevice()) {
        if (program_) graphicsDevice()->deleteProgram(program_);
        // Cleared so that ensureProgram() builds a new program instead of returning the deleted
        // handle.
        program_ = 0;
        linked_ = ensureProgram() != 0;
    }
    return linked_;
}

uint32_t GLProgram::ensureProgram() {
    GraphicsDevice* device = graphicsDevice();
    if (program_ || !linked_ || !device) return program_;
    program_ = device->createProgram(vertexSource_, fragmentSource_, attributes_);
    if (!program_) {
        // A failed build is not retried: later calls return 0 at once until link() is called
        // again.
        linked_ = false;
        return 0;
    }
    resolveLocations();
    return program_;
}

// Needed after each build, because a new program may number its uniforms differently, and made-up
// headless locations must give way to real ones.
void GLProgram::resolveLocations() {
    GraphicsDevice* device = graphicsDevice();
    if (!program_ || !device) return;
    for (auto& [name, location] : locations_) location = device->getUniformLocation(program_, name);
    // Each stored uniform has an entry in locations_, since uniformFor() registers the name there.
    for (auto& [name, u] : uniforms_) u.location = locations_[name];
    projectionLocation_ = device->getUniformLocation(program_, UNIFORM_NAME_PROJECTION);
    textureLocation_ = device->getUniformLocation(program_, UNIFORM_NAME_TEXTURE);
    // A new program object holds no projection yet, so the serial returns to its starting value.
    projectionSerial = 0;
}

void GLProgram::updateUniforms() {
    if (program_) {
        resolveLocations();
    } else {
        // Headless, a fresh program gets 0 for the projection and 1 for the texture here; the next
        // new name gets 2.
        projectionLocation_ = getUniformLocation(UNIFORM_NAME_PROJECTION);
        textureLocation_ = getUniformLocation(UNIFORM_NAME_TEXTURE);
    }
}

int GLProgram::getUniformLocation(const std::string& name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    int location;
    if (program_ && graphicsDevice())
        location = graphicsDevice()->getUniformLocation(program_, name);
    else
        location = nextFakeLocation_++;  // headless: stable per name
    // A -1 is cached too, so a missing uniform is asked for once per build.
    locations_[name] = location;
    return location;
}

// Creates the entry on first use. The reference survives later insertions, as std::map does not
// move its elements.
GLProgram::Uniform& GLProgram::uniformFor(const std::string& name) {
    Uniform& u = uniforms_[name];
    u.location = getUniformLocation(name);
    return u;
}

void GLProgram::setUniformFloat(const std::string& name, float value) {
    setUniformVec4(name, value, 0.f, 0.f, 0.f);
    // Must follow setUniformVec4(), which sets the count to 4. A value of 0.5 ends as {0.5, 0, 0,
    // 0} with one component.
    uniforms_[name].components = 1;
}

void GLProgram::setUniformVec2(const std::string& name, const Vec2& value) {
    setUniformVec4(name, value.x, value.y, 0.f, 0.f);
    uniforms_[name].components = 2;
}

void GLProgram::setUniformVec3(const std::string& name, float x, float y, float z) {
    setUniformVec4(name, x, y, z, 0.f);
    uniforms_[name].components = 3;
}

void GLProgram::setUniformVec4(const std::string& name, float x, float y, float z, float w) {
    Uniform& u = uniformFor(name);
    u.components = 4;
    u.value[0] = x;
    u.value[1] = y;
    u.value[2] = z;
    u.value[3] = w;
    // Releases a texture set earlier under this name; its unit stays reserved for it.
    u.texture = nullptr;
}

void GLProgram::setUniformVec4(const std::string& name, const Color4F& value) {
    setUniformVec4(name, value.r, value.g, value.b, value.a);
}

void GLProgram::setUniformTexture(const std::string& name, Texture2D* texture) {
    Uniform& u = uniformFor(name);
    if (u.components != 0 || !u.texture) {
        // Unit 0 means none assigned yet, as counting starts at 1. The first name gets 1, the
        // second 2, and setting either again keeps its unit.
        if (u.unit == 0) u.unit = nextTextureUnit_++;
    }
    u.components = 0;
    u.texture = texture;
}

namespace {
const std::string* nameOf(const std::map<std::string, int>& locations, int location) {
    // Missing uniforms all share -1, so it must match no name.
    for (const auto& [name, loc] : locations)
        if (loc == location && loc != -1) return &name;
    return nullptr;
}
}  // namespace

// Works only for locations handed out by getUniformLocation() or a setter by name; others are
// ignored.
void GLProgram::setUniformLocationWith1f(int location, float value) {
    if (const std::string* name = nameOf(locations_, location)) setUniformFloat(*name, value);
}

void GLProgram::setUniformLocationWith2f(int location, float x, float y) {
    if (const std::string* name = nameOf(locations_, location)) setUniformVec2(*name, Vec2(x, y));
}

void GLProgram::setUniformLocationWith4f(int location, float x, float y, float z, float w) {
    if (const std::string* name = nameOf(locations_, location)) setUniformVec4(*name, x, y, z, w);
}

// Fills all four floats, those beyond the component count being 0. For a texture or unset name
// `out` is left untouched.
bool GLProgram::getUniformValue(const std::string& name, float out[4]) const {
    auto it = uniforms_.find(name);
    if (it == uniforms_.end() || it->second.components == 0) return false;
    for (int i = 0; i < 4; ++i) out[i] = it->second.value[i];
    return true;
}

// --- cache ---

namespace {
GLProgramCache* g_programs = nullptr;
}

GLProgramCache* GLProgramCache::getInstance() {
    if (!g_programs) g_programs = new GLProgramCache();
    return g_programs;
}

// Drops the cache's references; a later getInstance() builds the built-ins afresh.
void GLProgramCache::destroyInstance() {
    delete g_programs;
    g_programs = nullptr;
}

GLProgramCache::GLProgramCache() {
    auto add = [this](const char* name, const char* vs, const char* fs) {
        // A program that fails to build is left out, so looking it up gives null.
        if (GLProgram* p = GLProgram::createWithSources(vs, fs)) programs_[name] = p;
    };
    add(GLProgram::SHADER_POSITION_TEXTURE_COLOR, kStandardVertex, kStandardFragment);
    add(GLProgram::SHADER_POSITION_TEXTURE_COLOR_ALPHA_TEST, kStandardVertex, kAlphaTestFragment);
    add(GLProgram::SHADER_POSITION_COLOR, kColorVertex, kColorFragment);
    add(GLProgram::SHADER_POSITION_UNIFORM_COLOR, kUniformColorVertex, kUniformColorFragment);
    add(GLProgram::SHADER_POSITION_TEXTURE, kTextureVertex, kTextureFragment);
    if (GLProgram* p = getGLProgram(GLProgram::SHADER_POSITION_UNIFORM_COLOR)) {
        // GL starts uniforms at zero, which would draw transparent black; the defaults are opaque
        // white and one-pixel points.
        p->setUniformVec4("u_color", 1.f, 1.f, 1.f, 1.f);
        p->setUniformFloat("u_pointSize", 1.f);
    }
}

GLProgram* GLProgramCache::getGLProgram(const std::string& name) {
    auto it = programs_.find(name);
    // Uses find() so that an unknown name leaves no null entry behind.
    return it != programs_.end() ? it->second.get() : nullptr;
}

// An existing name is replaced, built-ins included.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& name) {
    if (program) programs_[name] = program;
}

}  // namespace eng
