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
    auto stage = [&](GLenum type, const char* body) -> GLuint {
        const char* parts[] = {kLookVersion, body};
        GLuint s = CreateShader(type);
        ShaderSource(s, 2, parts, nullptr);
        CompileShader(s);
        GLint ok = 0;
        GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (ok) return s;
        char log[2048] = {};
        GetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        DeleteShader(s);
        return 0;
    };
    GLuint v = stage(GL_VERTEX_SHADER, vs);
    if (!v) return 0;
    GLuint f = stage(GL_FRAGMENT_SHADER, fs);
    if (!f) {
        DeleteShader(v);
        return 0;
    }
    GLuint p = CreateProgram();
    AttachShader(p, v);
    AttachShader(p, f);
    LinkProgram(p);
    DeleteShader(v);
    DeleteShader(f);
    GLint ok = 0;
    GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    char log[2048] = {};
    GetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link failed: ") + log;
    DeleteProgram(p);
    return 0;
}

}  // namespace dg
