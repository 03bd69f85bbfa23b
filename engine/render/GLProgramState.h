#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/core/Mat4.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"
#include "engine/render/GL.h"
#include "engine/render/GLProgram.h"

namespace engine {

class FrameSignature;

// The value a program state holds for one user uniform, sent through the
// program's cached setters when applied.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* program);

    // Sends the value (or runs the callback) by the uniform's GL type.
    void apply();

    void setInt(int value);
    void setFloat(float value);
    void setVec4(const Vec4& value);
    // A sampler: the unit it reads and the texture bound there.
    void setTexture(GLuint textureUnit, GLuint textureName);
    void setCallback(const Callback& callback);

    Uniform* getUniform() const { return _uniform; }

private:
    friend class GLProgramState;

    Uniform* _uniform = nullptr;
    GLProgram* _program = nullptr;
    bool _useCallback = false;
    union {
        int intValue;
        float floatValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureName;
            GLuint textureUnit;
        } texture;
    } _value;
    Callback _callback;
};

// The value a program state holds for one vertex attribute: a pointer set-up,
// applied only when enabled.
class VertexAttribValue {
public:
    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttrib* attribute) : _attribute(attribute) {}

    void apply();

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer);

    VertexAttrib* getVertexAttrib() const { return _attribute; }
    bool isEnabled() const { return _enabled; }

private:
    friend class GLProgramState;

    VertexAttrib* _attribute = nullptr;
    bool _enabled = false;
    struct {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const GLvoid* pointer = nullptr;
    } _pointer;
};

// A program with the values of its user uniforms and vertex attributes,
// applied in one step before a draw. Nodes that ask for a program by key
// share one state per program (GLProgramStateCache).
class GLProgramState : public Ref {
public:
    // The shared state of the cached program of that key; null for a key
    // that names no program. Not retained for the caller.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& key);
    // The shared state of the program. Not retained for the caller.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // A state of its own, autoreleased; null when init fails.
    static GLProgramState* create(GLProgram* program);

    ~GLProgramState() override;

    // Retains the program and makes one value per attribute and user
    // uniform.
    bool init(GLProgram* program);

    void apply(const Mat4& modelView);
    // Refreshes the uniform and attribute records when needed, makes the
    // program current and feeds its built-in uniforms.
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyEnableFlags = true);
    void applyUniforms();

    // Null for a name that is not a user uniform of the program.
    UniformValue* getUniformValue(const std::string& name);
    std::size_t getUniformCount() const { return _uniforms.size(); }

    // Each does nothing for a name that is not a user uniform.
    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformTexture(const std::string& name, GLuint textureUnit, GLuint textureName);
    void setUniformCallback(const std::string& name, const UniformValue::Callback& callback);

    // Enable an attribute with a pointer set-up or a callback; nothing for
    // a name that is not an active attribute.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const GLvoid* pointer);
    VertexAttribValue* getVertexAttribValue(const std::string& name);

    // Bit i set when the attribute with index i is enabled.
    std::uint32_t getVertexAttribsFlags() {
        updateUniformsAndAttributes();
        return _vertexAttribsFlags;
    }

    GLProgram* getGLProgram() const { return _glprogram.get(); }

    // Adds every value apply() sends to the frame's signature: uniform
    // values, the textures of samplers; a callback or a vertex array read
    // from the caller's memory leaves it undescribed.
    void describe(FrameSignature& signature);

protected:
    friend class GLProgramStateCache;
    GLProgramState() = default;

    void updateUniformsAndAttributes();

    // The values hold pointers into the program's maps; they are refreshed
    // before the next use while this is set.
    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::uint32_t _vertexAttribsFlags = 0;
    RefPtr<GLProgram> _glprogram;
};

}  // namespace engine
