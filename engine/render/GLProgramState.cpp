/*
 * Holds a set of uniform values and vertex attribute pointers for one GL program and sends them to
 * GL when applied. Initialisation makes one entry for each user uniform and active attribute of
 * the program; the setters only store into these entries. Applying makes the program current,
 * feeds its built-in uniforms, then sets the attribute pointers and sends the stored uniforms. A
 * dirty flag delays refreshing the entries' pointers into the program and the mask of enabled
 * attributes until the next use. The same stored values can also be written to a frame signature
 * instead of GL.
 */
#include "engine/render/GLProgramState.h"

#include <cstring>
#include <new>

#include "engine/render/FrameSignature.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramStateCache.h"
#include "engine/render/GLStateCache.h"

namespace engine {

// ---------------------------------------------------------- UniformValue

UniformValue::UniformValue() { std::memset(&_value, 0, sizeof(_value)); }

// The value starts as zeros, so a uniform applied before any setter has run has defined bytes to
// send.
UniformValue::UniformValue(Uniform* uniform, GLProgram* program) : _uniform(uniform), _program(program) {
    std::memset(&_value, 0, sizeof(_value));
}

void UniformValue::apply() {
    // A callback replaces the stored value entirely. It is tested before the null check below, so
    // the callback may be handed a null uniform or program.
    if (_useCallback) {
        if (_callback) _callback(_program, _uniform);
        return;
    }
    if (_uniform == nullptr || _program == nullptr) return;

    const GLint location = _uniform->location;
    // The type declared in the shader picks which member of the value is read, with no conversion,
    // so the value must have been stored by the setter matching that type. Types without a case
    // send nothing.
    switch (_uniform->type) {
        case GL_INT: _program->setUniformInt(location, _value.intValue); break;
        case GL_FLOAT: _program->setUniformFloat(location, _value.floatValue); break;
        case GL_FLOAT_VEC2: _program->setUniformFloat2(location, _value.v2Value[0], _value.v2Value[1]); break;
        case GL_FLOAT_VEC3:
            _program->setUniformFloat3(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _program->setUniformFloat4(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                       _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4: _program->setUniformMatrix4Array(location, _value.matrixValue, 1); break;
        case GL_SAMPLER_2D:
            // A sampler uniform holds a unit number, not a texture name, so two steps are needed:
            // the uniform gets the unit, and the texture is bound to that unit.
            _program->setUniformInt(location, static_cast<GLint>(_value.texture.textureUnit));
            GLStateCache::bindTexture2DN(_value.texture.textureUnit, _value.texture.textureName);
            break;
        default: break;
    }
}

void UniformValue::setInt(int value) {
    _value.intValue = value;
    _useCallback = false;
}

void UniformValue::setFloat(float value) {
    _value.floatValue = value;
    _useCallback = false;
}

void UniformValue::setVec4(const Vec4& value) {
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
    _useCallback = false;
}

void UniformValue::setTexture(GLuint textureUnit, GLuint textureName) {
    _value.texture.textureUnit = textureUnit;
    _value.texture.textureName = textureName;
    _useCallback = false;
}

// The last setter called wins: this one switches to the callback, and any of the value setters
// switches back while leaving the callback stored but uncalled.
void UniformValue::setCallback(const Callback& callback) {
    _callback = callback;
    _useCallback = true;
}

// ----------------------------------------------------- VertexAttribValue

void VertexAttribValue::apply() {
    if (!_enabled || _attribute == nullptr) return;
    glVertexAttribPointer(_attribute->index, _pointer.size, _pointer.type, _pointer.normalized, _pointer.stride,
                          _pointer.pointer);
}

// Only the address is kept. With no array buffer bound, GL reads the vertex data from it at draw
// time, so the caller's memory must stay valid until then.
void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _enabled = true;
}

// -------------------------------------------------------- GLProgramState

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& key) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(key);
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    return GLProgramStateCache::getInstance()->getGLProgramState(program);
}

// Returns an autoreleased state, which the caller must retain to keep, or null when the allocation
// fails or the program is null.
GLProgramState* GLProgramState::create(GLProgram* program) {
    auto* state = new (std::nothrow) GLProgramState();
    if (state && state->init(program)) {
        state->autorelease();
        return state;
    }
    delete state;
    return nullptr;
}

GLProgramState::~GLProgramState() {
    // Released before the uniform and attribute tables go, as it always was.
    _glprogram.reset();
}

bool GLProgramState::init(GLProgram* program) {
    if (program == nullptr) return false;
    _glprogram = program;

    _attributes.clear();
    _uniforms.clear();
    _uniformsByName.clear();
    for (const auto& entry : program->getVertexAttribs()) {
        // Fetched again by name because the map being walked is const, while the entry needs a
        // pointer it can store as non-const. The pointer refers to the program's own table.
        _attributes.emplace(entry.first, VertexAttribValue(program->getVertexAttrib(entry.first)));
    }
    for (const auto& [name, uniform] : program->getUserUniforms()) {
        // Values are keyed by location and names are mapped to locations separately, so lookups by
        // name take two steps while applying walks the values directly.
        _uniforms.emplace(uniform.location, UniformValue(program->getUniform(name), program));
        _uniformsByName[name] = uniform.location;
    }
    _uniformAttributeValueDirty = true;
    return true;
}

void GLProgramState::updateUniformsAndAttributes() {
    if (!_uniformAttributeValueDirty) return;

    for (auto& [name, location] : _uniformsByName) {
        auto it = _uniforms.find(location);
        if (it != _uniforms.end()) it->second._uniform = _glprogram->getUniform(name);
    }

    _vertexAttribsFlags = 0;
    for (auto& [name, value] : _attributes) {
        value._attribute = _glprogram->getVertexAttrib(name);
        // Only attributes that were given a pointer and exist in the program count. With position
        // (index 0) and texture coordinates (index 2) set, the mask is 1 | 4 = 5.
        if (value._enabled && value._attribute) _vertexAttribsFlags |= 1u << value._attribute->index;
    }
    _uniformAttributeValueDirty = false;
}

void GLProgramState::apply(const Mat4& modelView) {
    // Has to come first: GL uniform writes go to the current program, so applyUniforms relies on
    // the use() made here.
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    updateUniformsAndAttributes();
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyEnableFlags) {
    updateUniformsAndAttributes();
    // With no attribute pointer set, neither the enabled arrays nor the pointers are touched, so
    // vertex arrays set up by the caller stay in effect.
    if (_vertexAttribsFlags == 0) return;
    if (applyEnableFlags) GLStateCache::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

// Adds to the signature what applyUniforms would send. The refresh comes first because the uniform
// types and the attribute mask read below depend on it.
void GLProgramState::describe(FrameSignature& signature) {
    updateUniformsAndAttributes();
    // Attribute pointers and callbacks are not added to the signature, so their presence marks it
    // as undescribed instead.
    if (_vertexAttribsFlags != 0) signature.setUndescribed();
    for (const auto& [location, value] : _uniforms) {
        signature.add(location);
        if (value._useCallback) {
            signature.setUndescribed();
            continue;
        }
        const GLenum type = value._uniform != nullptr ? value._uniform->type : 0;
        signature.add(type);
        if (type == GL_SAMPLER_2D) {
            signature.add(value._value.texture.textureUnit);
            signature.addTexture(value._value.texture.textureName);
        } else {
            signature.add(value._value);
        }
    }
}

void GLProgramState::applyUniforms() {
    for (auto& entry : _uniforms) entry.second.apply();
}

// Null for a name that is not a user uniform of the program. The pointer refers into the state's
// own table and is invalid once init runs again or the state is destroyed.
UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    auto byName = _uniformsByName.find(name);
    if (byName == _uniformsByName.end()) return nullptr;
    auto it = _uniforms.find(byName->second);
    return it != _uniforms.end() ? &it->second : nullptr;
}

// Like the other setters by name, this ignores an unknown name. The dirty flag is not needed,
// because applyUniforms reads every stored value each time.
void GLProgramState::setUniformInt(const std::string& name, int value) {
    if (UniformValue* v = getUniformValue(name)) v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& name, float value) {
    if (UniformValue* v = getUniformValue(name)) v->setFloat(value);
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value) {
    if (UniformValue* v = getUniformValue(name)) v->setVec4(value);
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureUnit, GLuint textureName) {
    if (UniformValue* v = getUniformValue(name)) v->setTexture(textureUnit, textureName);
}

void GLProgramState::setUniformCallback(const std::string& name, const UniformValue::Callback& callback) {
    if (UniformValue* v = getUniformValue(name)) v->setCallback(callback);
}

// Calling setPointer on the result does not mark the state dirty, so a newly enabled attribute
// would stay out of the mask until the next refresh; setVertexAttribPointer does both.
VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name) {
    auto it = _attributes.find(name);
    return it != _attributes.end() ? &it->second : nullptr;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                            GLsizei stride, const GLvoid* pointer) {
    if (VertexAttribValue* v = getVertexAttribValue(name)) {
        v->setPointer(size, type, normalized, stride, pointer);
        // The enabled-attribute flags are recomputed before the next use.
        _uniformAttributeValueDirty = true;
    }
}

}  // namespace engine
