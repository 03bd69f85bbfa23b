#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"
#include "engine/render/GL.h"

namespace engine {

// An active uniform of a linked program.
struct Uniform {
    GLint location = -1;
    GLint size = 0;  // array size
    GLenum type = 0;
    std::string name;
};

// An active vertex attribute of a linked program.
struct VertexAttrib {
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// One OpenGL ES 2 program. Its sources are compiled behind the engine's
// header (precision and the CC_ built-in uniforms), the standard attribute
// indices are bound before linking, and the built-in uniforms are fed before
// each draw. Every uniform write goes through a per-program cache of the
// bytes last sent, so unchanged values cost no GL call.
//
// Usable after initWithSources, link and updateUniforms, in that order.
class GLProgram : public Ref {
public:
    // Standard attribute indices, bound before every link.
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_NORMAL = 3,
    };

    // Built-in uniforms, in the order of their location table.
    enum BuiltinUniform {
        UNIFORM_P_MATRIX = 0,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Bits of getBuiltinFlags(): which built-in uniforms the program uses.
    enum : std::uint8_t {
        BUILTIN_USES_TIME = 1 << 0,
        BUILTIN_USES_MVP = 1 << 1,
        BUILTIN_USES_MV = 1 << 2,
        BUILTIN_USES_P = 1 << 3,
        BUILTIN_USES_RANDOM = 1 << 4,
        BUILTIN_FLAGS_MASK = 0x1f,
    };

    // Keys of the built-in programs (GLProgramCache).
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;

    // Built-in uniform names, indexed by BuiltinUniform.
    static const char* const BUILTIN_UNIFORM_NAMES[UNIFORM_MAX];
    // Set by location on the alpha-test programs; never a user uniform.
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;

    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const ATTRIBUTE_NAME_NORMAL;

    GLProgram();
    ~GLProgram() override;

    // "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>".
    virtual std::string getDescription() const;

    // Creates the program and compiles each source that is not null. False
    // as soon as one compilation fails (its info log is logged; what was
    // created stays and is deleted with the program).
    bool initWithSources(const char* vertexSource, const char* fragmentSource);
    // Binds the standard attributes, links, collects the active attributes
    // and uniforms and deletes the shader objects. False, with the info log
    // logged, when GL reports that the program did not link.
    bool link();
    // Looks up the built-in uniforms, records which are used and points the
    // CC_Texture samplers at units 0-3.
    void updateUniforms();
    // Makes the program current through the GL state cache.
    void use();

    // Feeds the built-in uniforms the program uses: the director's
    // projection, the given model-view and their product, the time values
    // and the random values. Without a director the projection is the
    // identity and the time is 0.
    void setUniformsForBuiltins(const Mat4& modelView);
    // The same with the director's current model-view matrix.
    void setUniformsForBuiltins();

    // Uniform writes; each is sent only when its bytes differ from the ones
    // last sent to that location. Locations below 0 send nothing.
    void setUniformInt(GLint location, GLint value);
    void setUniformFloat(GLint location, GLfloat value);
    void setUniformFloat2(GLint location, GLfloat x, GLfloat y);
    void setUniformFloat3(GLint location, GLfloat x, GLfloat y, GLfloat z);
    void setUniformFloat4(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
    void setUniformVec4Array(GLint location, const GLfloat* floats, GLsizei count);
    void setUniformMatrix4Array(GLint location, const GLfloat* matrices, GLsizei count);

    // A user uniform (name without the CC_ prefix; arrays under their name
    // without "[0]"), or null.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }

    // Asks GL; not cached.
    GLint getUniformLocation(const std::string& name) const;
    void bindAttribLocation(const std::string& name, GLuint index);

    GLuint getProgram() const { return _program; }
    GLuint getVertexShader() const { return _vertShader; }
    GLuint getFragmentShader() const { return _fragShader; }
    GLint getBuiltinUniformLocation(BuiltinUniform uniform) const { return _builtInUniforms[uniform]; }
    std::uint8_t getBuiltinFlags() const { return _flags; }

protected:
    bool compileShader(GLuint* shader, GLenum type, const char* source);
    void bindStandardAttributes();
    void collectAttributes();
    void collectUniforms();
    // True when the bytes differ from the ones cached for the location (and
    // caches them); false for a location below 0 or unchanged bytes.
    bool cacheUniformValue(GLint location, const void* bytes, std::size_t length);

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::unordered_map<GLint, std::vector<std::uint8_t>> _uniformValueCache;
    std::uint8_t _flags = 0;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
};

}  // namespace engine
