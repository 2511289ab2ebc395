// Shader programs (GLSL ES 1.00) and the values of their uniforms. Uniform values live in the
// program object and are sent whenever the renderer draws with it, so a sprite that needs its
// own values uses a program object of its own. Headless a program keeps its sources and
// values, links without compiling and hands out stable made-up uniform locations.
//
// Standard names: attributes "a_position" (location 0), "a_color" (1), "a_texCoord" (2);
// uniforms "u_projection" (mat4, design coordinates to clip space, set by the renderer) and
// "u_texture" (sampler, unit 0). Vertices reach the shaders in design coordinates; there is
// no model-view matrix.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace eng {

class Texture2D;

class GLProgram : public Ref {
public:
    enum : int { VERTEX_ATTRIB_POSITION = 0, VERTEX_ATTRIB_COLOR = 1, VERTEX_ATTRIB_TEX_COORD = 2 };
    static constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
    static constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
    static constexpr const char* UNIFORM_NAME_PROJECTION = "u_projection";
    static constexpr const char* UNIFORM_NAME_TEXTURE = "u_texture";

    // Built-in programs of the GLProgramCache.
    static constexpr const char* SHADER_POSITION_TEXTURE_COLOR = "eng.positionTextureColor";
    static constexpr const char* SHADER_POSITION_TEXTURE_COLOR_ALPHA_TEST =
        "eng.positionTextureColorAlphaTest";
    static constexpr const char* SHADER_POSITION_COLOR = "eng.positionColor";
    // Positions in one colour: uniforms "u_color" (vec4) and "u_pointSize" (float).
    static constexpr const char* SHADER_POSITION_UNIFORM_COLOR = "eng.positionUniformColor";
    // Textured without the vertex colour: what the standard program draws when every vertex
    // is opaque white (the colour multiplies by one), with less to interpolate for a software
    // rasterizer. The renderer picks it for such batches itself.
    static constexpr const char* SHADER_POSITION_TEXTURE = "eng.positionTexture";

    // The standard vertex shader for textured, coloured quads (passes v_color, v_texCoord).
    static const char* standardVertexSource();
    static const char* standardFragmentSource();

    // Sources through the file search path; standard attributes bound; linked; null and one
    // log line when a file is missing or the program does not compile or link.
    static GLProgram* createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    static GLProgram* createWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    // An empty program for the step-by-step path: initWith..., bindAttribLocation, link,
    // updateUniforms.
    static GLProgram* create();
    bool init() { return true; }
    ~GLProgram() override;

    bool initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    bool initWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    void bindAttribLocation(const std::string& name, int location);
    void bindStandardAttributes();
    bool link();
    // Looks up the built-in uniforms; the texture sampler uses unit 0.
    void updateUniforms();
    bool isLinked() const { return linked_; }

    // -1 when the program has no such uniform (drawing backend only).
    int getUniformLocation(const std::string& name);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(const std::string& name, float x, float y, float z);
    void setUniformVec4(const std::string& name, float x, float y, float z, float w);
    void setUniformVec4(const std::string& name, const Color4F& value);
    // Bound to texture unit 1, 2, ... in the order the names are first set.
    void setUniformTexture(const std::string& name, Texture2D* texture);
    void setUniformLocationWith1f(int location, float value);
    void setUniformLocationWith2f(int location, float x, float y);
    void setUniformLocationWith4f(int location, float x, float y, float z, float w);

    // The value last set for a uniform, or false when none was set (tests and tools).
    bool getUniformValue(const std::string& name, float out[4]) const;

    // --- for the drawing backend ---
    struct Uniform {
        int location = -1;
        int components = 0;  // 1 to 4 floats; 0 for a texture
        float value[4] = {0.f, 0.f, 0.f, 0.f};
        RefPtr<Texture2D> texture;
        int unit = 0;
    };
    const std::map<std::string, Uniform>& getUniforms() const { return uniforms_; }
    // Compiles and links now if a graphics device appeared after link(); 0 when impossible.
    uint32_t ensureProgram();
    uint32_t getProgram() const { return program_; }
    int getProjectionLocation() const { return projectionLocation_; }
    int getTextureLocation() const { return textureLocation_; }
    // Bumped by the renderer when it sends a new projection (avoids resending it).
    unsigned projectionSerial = 0;

    GLProgram() = default;

private:
    Uniform& uniformFor(const std::string& name);
    void resolveLocations();
    std::string vertexSource_;
    std::string fragmentSource_;
    std::vector<std::pair<std::string, int>> attributes_;
    std::map<std::string, int> locations_;
    std::map<std::string, Uniform> uniforms_;
    uint32_t program_ = 0;
    bool linked_ = false;
    int projectionLocation_ = -1;
    int textureLocation_ = -1;
    int nextFakeLocation_ = 0;
    int nextTextureUnit_ = 1;
};

class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();
    // A built-in program by its name (GLProgram::SHADER_...) or one added; null when unknown.
    GLProgram* getGLProgram(const std::string& name);
    void addGLProgram(GLProgram* program, const std::string& name);

private:
    GLProgramCache();
    std::map<std::string, RefPtr<GLProgram>> programs_;
};

}  // namespace eng
