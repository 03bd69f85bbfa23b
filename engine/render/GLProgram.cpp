/*
 * Builds a GL shader program from source and sends its uniforms, skipping values the program
 * already holds. The calls go in order: initWithSources() compiles and attaches, link() fixes the
 * attribute locations and lists the program's own attributes and uniforms, and updateUniforms()
 * finds the built-in ones and records in _flags which are used. Before a draw,
 * setUniformsForBuiltins() fills those from the Director's matrices and frame count. Every setter
 * goes through cacheUniformValue(), whose copies are right only while this program is the one in
 * use.
 */
#include "engine/render/GLProgram.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/render/GLStateCache.h"
#include "engine/scene/Director.h"

namespace engine {

const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";

// Listed in the order of the UNIFORM_ enumerators: updateUniforms() stores the location of name i
// in slot i, and the other methods read the slots by enumerator. A name added here needs its
// enumerator at the same place.
const char* const GLProgram::BUILTIN_UNIFORM_NAMES[UNIFORM_MAX] = {
    "CC_PMatrix",  "CC_MVMatrix", "CC_MVPMatrix", "CC_Time",     "CC_SinTime",  "CC_CosTime",
    "CC_Random01", "CC_Texture0", "CC_Texture1",  "CC_Texture2", "CC_Texture3",
};
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "CC_alpha_value";

// Shader sources must spell their inputs exactly like this to get the fixed VERTEX_ATTRIB_
// locations from bindStandardAttributes().
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";

namespace {

// Declared in front of every source, so that every program can name them.
const char* const kBuiltinUniformBlock =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "uniform sampler2D CC_Texture2;\n"
    "uniform sampler2D CC_Texture3;\n"
    "//CC INCLUDES END\n"
    "\n";

// Where RAND_MAX is 2^31 - 1 this brings rand() into 0 to 1. The end 1 can occur, since the
// largest values round up to 2^31 as floats.
constexpr float kRandomScale = 1.0f / 2147483648.0f;  // 2^-31

std::string shaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length, so 1 means an empty log.
    if (length <= 1) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    // Drops the terminator, and whatever follows it, from the string's size.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string programInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

GLProgram::GLProgram() = default;

GLProgram::~GLProgram() {
    // Shader names are still held here only if link() did not run after they were made, for
    // instance when a compile failed; link() zeroes them.
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    // A program never initialised owns no GL object and may outlive any
    // context.
    if (_program) GLStateCache::deleteProgram(_program);
}

std::string GLProgram::getDescription() const {
    return formatString("<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                        reinterpret_cast<std::size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                        static_cast<int>(_fragShader));
}

// Compiles and attaches the stages but does not link, so that the caller can still bind attribute
// locations in between. A null source leaves its stage out. On failure the names made so far stay
// in the members, and the destructor deletes them.
bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource) {
    _program = glCreateProgram();
    _vertShader = _fragShader = 0;

    if (vertexSource && !compileShader(&_vertShader, GL_VERTEX_SHADER, vertexSource)) {
        log("GLProgram: the vertex shader of program %u did not compile", _program);
        return false;
    }
    if (fragmentSource && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource)) {
        log("GLProgram: the fragment shader of program %u did not compile", _program);
        return false;
    }

    if (_vertShader) glAttachShader(_program, _vertShader);
    if (_fragShader) glAttachShader(_program, _fragShader);
    // Cached values belong to the locations of one GL program; kept for a new one, they would hold
    // back values it was never sent.
    _uniformValueCache.clear();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    if (source == nullptr) return false;

    // GL joins the three strings in this order. The default precision comes first so that it
    // covers the uniform block too, and the source can still override it with a precision
    // statement of its own. A source cannot have a #version line, which would have to stand before
    // all of this.
    const char* sources[3] = {
        type == GL_VERTEX_SHADER ? "precision highp float;\n" : "precision mediump float;\n",
        kBuiltinUniformBlock,
        source,
    };
    *shader = glCreateShader(type);
    // The null lengths tell GL that each string ends at its null character.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        log("GLProgram: %s shader compile error: %s", type == GL_VERTEX_SHADER ? "vertex" : "fragment",
            shaderInfoLog(*shader).c_str());
        return false;
    }
    return true;
}

// GL applies these bindings at the next link, so link() calls this first. Binding a name the
// program does not have is no error, so one list serves all programs.
void GLProgram::bindStandardAttributes() {
    glBindAttribLocation(_program, VERTEX_ATTRIB_POSITION, ATTRIBUTE_NAME_POSITION);
    glBindAttribLocation(_program, VERTEX_ATTRIB_COLOR, ATTRIBUTE_NAME_COLOR);
    glBindAttribLocation(_program, VERTEX_ATTRIB_TEX_COORD, ATTRIBUTE_NAME_TEX_COORD);
    glBindAttribLocation(_program, VERTEX_ATTRIB_NORMAL, ATTRIBUTE_NAME_NORMAL);
}

// Returns whether GL linked the program, but does the rest either way: both tables are rebuilt, so
// no entry of an earlier link stays, and the shaders are let go.
bool GLProgram::link() {
    bindStandardAttributes();
    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    const bool linked = status == GL_TRUE;
    if (!linked) log("GLProgram: program %u did not link: %s", _program, programInfoLog(_program).c_str());

    collectAttributes();
    collectUniforms();

    // The shaders are still attached, so GL only marks them and frees them once the program lets
    // go of them. The linked program does not need the names any more.
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return linked;
}

void GLProgram::collectAttributes() {
    _vertexAttribs.clear();

    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0) return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) return;

    // One byte more than GL's longest name, for the terminator written at index maxLength below.
    std::vector<char> name(static_cast<std::size_t>(maxLength) + 1);
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, nullptr, &attribute.size, &attribute.type,
                          name.data());
        name[static_cast<std::size_t>(maxLength)] = '\0';
        attribute.name = name.data();
        // The loop's i is only a place in GL's list of active attributes; the location that vertex
        // pointers are set with has to be asked by name.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

// Lists the uniforms that callers set by name. Only active ones appear: a uniform that the linked
// program does not use is not reported by GL.
void GLProgram::collectUniforms() {
    _userUniforms.clear();

    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0) return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (maxLength <= 0) return;

    std::vector<char> name(static_cast<std::size_t>(maxLength) + 1);
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, nullptr, &uniform.size, &uniform.type,
                           name.data());
        name[static_cast<std::size_t>(maxLength)] = '\0';
        // Built-ins, and anything else named like them, are set by location.
        if (std::strncmp(name.data(), "CC_", 3) == 0) continue;

        // Arrays are reported as "name[0]"; they are kept under "name".
        if (uniform.size >= 2 && maxLength >= 4) {
            // Cuts at the last bracket, so only the array's own index goes: "u_k[0]" of size 4
            // becomes "u_k", while "u_l[1].k[0]" becomes "u_l[1].k". GL takes the shortened name
            // as the array's first element, so the lookup below still finds it.
            if (char* bracket = std::strrchr(name.data(), '[')) *bracket = '\0';
        }
        uniform.name = name.data();
        uniform.location = glGetUniformLocation(_program, name.data());
        // A name GL does not know would leave an error behind for the next
        // caller to stumble on.
        (void)glGetError();
        _userUniforms[uniform.name] = uniform;
    }
}

// Call it after a successful link, which is what gives uniforms their locations. A built-in that
// the program does not use gets -1 and no flag, and setUniformsForBuiltins() then spends nothing
// on it.
void GLProgram::updateUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        _builtInUniforms[i] = glGetUniformLocation(_program, BUILTIN_UNIFORM_NAMES[i]);
    }

    std::uint8_t flags = 0;
    if (_builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
        _builtInUniforms[UNIFORM_COS_TIME] != -1) {
        flags |= BUILTIN_USES_TIME;
    }
    if (_builtInUniforms[UNIFORM_MVP_MATRIX] != -1) flags |= BUILTIN_USES_MVP;
    if (_builtInUniforms[UNIFORM_MV_MATRIX] != -1) flags |= BUILTIN_USES_MV;
    if (_builtInUniforms[UNIFORM_P_MATRIX] != -1) flags |= BUILTIN_USES_P;
    // FrameSignature reads these flags as well: a program using random values makes the frame
    // undescribed, and one using time adds the frame count.
    if (_builtInUniforms[UNIFORM_RANDOM01] != -1) flags |= BUILTIN_USES_RANDOM;
    // Replaces only the built-in bits; anything else kept in _flags survives.
    _flags = static_cast<std::uint8_t>((_flags & ~BUILTIN_FLAGS_MASK) | flags);

    // glUniform calls write to the program in use, so it must be this one before the samplers are
    // set.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        // Points CC_Texture0 to CC_Texture3 at units 0 to 3, which needs the four sampler
        // enumerators to be consecutive. Uniform values stay with the program, so draws need not
        // repeat this.
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniformInt(location, unit);
    }
}

void GLProgram::use() { GLStateCache::useProgram(_program); }

void GLProgram::setUniformsForBuiltins() {
    Director* director = Director::peekInstance();
    setUniformsForBuiltins(director ? director->getMatrix(Director::MATRIX_STACK_MODELVIEW) : Mat4::IDENTITY);
}

// Sends only the built-ins that updateUniforms() flagged. The program must already be in use.
// Without a Director the projection is the identity and the time 0.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    Director* director = Director::peekInstance();
    const Mat4 projection = director ? director->getMatrix(Director::MATRIX_STACK_PROJECTION) : Mat4::IDENTITY;

    if (_flags & BUILTIN_USES_P) setUniformMatrix4Array(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_flags & BUILTIN_USES_MV) setUniformMatrix4Array(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (_flags & BUILTIN_USES_MVP) {
        const Mat4 mvp = projection * modelView;
        setUniformMatrix4Array(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }

    if (_flags & BUILTIN_USES_TIME) {
        // Time is counted in frames, not read from a clock, so equal frame counts at the same
        // interval give equal uniforms. It is multiplied as a double and narrowed only at the end.
        const double seconds =
            director ? static_cast<double>(director->getTotalFrames()) * director->getAnimationInterval() : 0.0;
        const float t = static_cast<float>(seconds);
        // After 120 frames of 1/60 second t is 2, so CC_Time is (0.2, 2, 4, 8).
        setUniformFloat4(_builtInUniforms[UNIFORM_TIME], t / 10.0f, t, t * 2, t * 4);
        // Only the last component is a sine, or a cosine in the next call; the first three are
        // plain fractions of the time. At t = 2 this sends (0.25, 0.5, 1, sin 2).
        setUniformFloat4(_builtInUniforms[UNIFORM_SIN_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformFloat4(_builtInUniforms[UNIFORM_COS_TIME], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }

    if (_flags & BUILTIN_USES_RANDOM) {
        // Drawn anew at each call, so two draws of one frame normally see different numbers.
        const float x = static_cast<float>(std::rand()) * kRandomScale;
        const float y = static_cast<float>(std::rand()) * kRandomScale;
        const float z = static_cast<float>(std::rand()) * kRandomScale;
        const float w = static_cast<float>(std::rand()) * kRandomScale;
        setUniformFloat4(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

// Tells whether a value has to be sent, and records it as sent. A caller that gets true must
// therefore make the GL call at once, with this program in use; otherwise the copy claims a value
// GL does not have, and the next equal one is held back. For the same reason uniforms should not
// be set past these methods. A negative location, GL's answer for an unused uniform, gives false.
bool GLProgram::cacheUniformValue(GLint location, const void* bytes, std::size_t length) {
    if (location < 0) return false;

    auto it = _uniformValueCache.find(location);
    if (it == _uniformValueCache.end()) {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        // The first value for a location is always sent, even a zero that GL would hold by
        // default.
        _uniformValueCache.emplace(location, std::vector<std::uint8_t>(first, first + length));
        return true;
    }
    // A value of another length is a change too; comparing only the new
    // length would read past a shorter cached copy.
    std::vector<std::uint8_t>& cached = it->second;
    // Compares bytes, not numbers: 0.0 and -0.0 count as different, which costs one extra call at
    // worst.
    if (cached.size() == length && std::memcmp(cached.data(), bytes, length) == 0) return false;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    cached.assign(first, first + length);
    return true;
}

void GLProgram::setUniformInt(GLint location, GLint value) {
    if (cacheUniformValue(location, &value, sizeof(value))) glUniform1i(location, value);
}

void GLProgram::setUniformFloat(GLint location, GLfloat value) {
    if (cacheUniformValue(location, &value, sizeof(value))) glUniform1f(location, value);
}

void GLProgram::setUniformFloat2(GLint location, GLfloat x, GLfloat y) {
    const GLfloat values[2] = {x, y};
    if (cacheUniformValue(location, values, sizeof(values))) glUniform2f(location, x, y);
}

void GLProgram::setUniformFloat3(GLint location, GLfloat x, GLfloat y, GLfloat z) {
    const GLfloat values[3] = {x, y, z};
    if (cacheUniformValue(location, values, sizeof(values))) glUniform3f(location, x, y, z);
}

void GLProgram::setUniformFloat4(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    const GLfloat values[4] = {x, y, z, w};
    if (cacheUniformValue(location, values, sizeof(values))) glUniform4f(location, x, y, z, w);
}

// The array is cached whole under its first location, so a change in one element sends all of them
// again. A count of 3 compares 3 × 16 = 48 bytes.
void GLProgram::setUniformVec4Array(GLint location, const GLfloat* floats, GLsizei count) {
    if (count <= 0) return;
    if (cacheUniformValue(location, floats, sizeof(GLfloat) * 4 * static_cast<std::size_t>(count))) {
        glUniform4fv(location, count, floats);
    }
}

void GLProgram::setUniformMatrix4Array(GLint location, const GLfloat* matrices, GLsizei count) {
    if (count <= 0) return;
    if (cacheUniformValue(location, matrices, sizeof(GLfloat) * 16 * static_cast<std::size_t>(count))) {
        // OpenGL ES 2 accepts only GL_FALSE for transpose, so the matrices must already be stored
        // column by column.
        glUniformMatrix4fv(location, count, GL_FALSE, matrices);
    }
}

// Null for a name not in the table, which includes every "CC_" name. Arrays of two or more
// elements are found without their "[0]". The pointer leads into the table, so it must not be kept
// across another link().
Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

// Like getUniform(), points into a table that link() clears and fills again.
VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

// Asks GL at each call instead of reading the table, so it finds the built-ins too. An unused name
// gives -1, which the setters ignore.
GLint GLProgram::getUniformLocation(const std::string& name) const {
    return glGetUniformLocation(_program, name.c_str());
}

// Takes effect at the next link(). A standard attribute name bound here gets its fixed location
// back, because link() binds those again just before linking.
void GLProgram::bindAttribLocation(const std::string& name, GLuint index) {
    glBindAttribLocation(_program, index, name.c_str());
}

}  // namespace engine
