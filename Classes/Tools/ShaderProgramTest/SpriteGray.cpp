/*
 * Switches a sprite between a shared grey program and the engine's standard one. The first
 * successful setGray() builds the program and caches it under one key; later calls, from other
 * sprites too, find it there, and isGray() compares against that same entry.
 */
#include "Tools/ShaderProgramTest/SpriteGray.h"

#include "engine/base/Log.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GraphicsDevice.h"

namespace {
// Every grey sprite uses the same program (it has no per-sprite uniforms), so grey sprites
// batch together and the shader is built once.
constexpr const char* kGrayProgram = "shader/gray";
}  // namespace

SpriteGray* SpriteGray::create(const std::string& path) {
    return eng::createObjectWith<SpriteGray>([&](SpriteGray& object) { return object.initWithFile(path); });
}

void SpriteGray::setGray() {
    eng::GLProgramCache* cache = eng::GLProgramCache::getInstance();
    eng::GLProgram* program = cache->getGLProgram(kGrayProgram);
    if (!program) {
        program = eng::GLProgram::create();
        // On failure the sprite keeps its current program, and as nothing was cached the next call
        // tries again.
        if (!program->initWithFilenames("shader/gray.vsh", "shader/gray.fsh")) return;
        // Attribute locations take effect only at link time, so they are bound before link().
        program->bindAttribLocation(eng::GLProgram::ATTRIBUTE_NAME_POSITION,
                                    eng::GLProgram::VERTEX_ATTRIB_POSITION);
        program->bindAttribLocation(eng::GLProgram::ATTRIBUTE_NAME_COLOR,
                                    eng::GLProgram::VERTEX_ATTRIB_COLOR);
        program->bindAttribLocation(eng::GLProgram::ATTRIBUTE_NAME_TEX_COORD,
                                    eng::GLProgram::VERTEX_ATTRIB_TEX_COORD);
        if (!program->link()) return;
        program->updateUniforms();
        // Cached only once linked, so other sprites never pick up an unfinished program.
        cache->addGLProgram(program, kGrayProgram);
    }
    setGLProgram(program);
}

void SpriteGray::releaseGray() {
    setGLProgram(
        eng::GLProgramCache::getInstance()->getGLProgram(eng::GLProgram::SHADER_POSITION_TEXTURE_COLOR));
    ENG_CHECK_GL_ERROR();
}

bool SpriteGray::isGray() const {
    // The null check comes first: before the grey program exists the cache lookup gives null too,
    // and the two would compare equal.
    return program_ && program_.get() == eng::GLProgramCache::getInstance()->getGLProgram(kGrayProgram);
}
