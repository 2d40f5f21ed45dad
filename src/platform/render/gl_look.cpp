/*
 * Fills the table of GL functions and links shaders through it, so load() must succeed before
 * program().
 */
#include "platform/render/gl_look.h"

namespace dg {

namespace {

#ifdef __EMSCRIPTEN__
const char* kLookVersion = "#version 300 es\nprecision highp float;\n";
#else
const char* kLookVersion = "#version 330 core\nprecision highp float;\n";
#endif

}  // namespace

bool GlLookGl::load(GlProcLoader get, std::string& error) {
    DG_GL_LOOK_FUNCTIONS(DG_GL_LOAD_ENTRY)
    return true;
}

GLuint GlLookGl::program(const char* vs, const char* fs, std::string& error) {
    // GLSL needs #version ahead of other code, so that part goes first.
    const char* vparts[] = {kLookVersion, vs};
    const char* fparts[] = {kLookVersion, fs};
    return link_program(*this, vparts, 2, fparts, 2, error);
}

}  // namespace dg
