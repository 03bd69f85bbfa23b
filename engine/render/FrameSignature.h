#pragma once

#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/Geometry.h"
#include "engine/render/GL.h"

namespace engine {

class GLProgram;
class GLProgramState;

// A short digest of everything a frame's render commands would draw with:
// programs and their uniform values, textures and the generation of their
// contents, blending, vertices, transforms, clips. Two frames of equal
// signature draw the same picture, so the director keeps the one on screen
// instead of drawing it again. What cannot be described (a drawing
// callback without a description, a program that reads chance) makes the
// signature undescribed, and such a frame always draws.
class FrameSignature {
public:
    FrameSignature();
    ~FrameSignature();
    FrameSignature(const FrameSignature&) = delete;
    FrameSignature& operator=(const FrameSignature&) = delete;

    void reset();

    void addBytes(const void* bytes, std::size_t length);
    template <class T>
    void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values describe a draw");
        addBytes(&value, sizeof(T));
    }
    // The texture's name and the generation of its contents and sampling.
    void addTexture(GLuint name);
    // The program and its built-in values that are not passed in (time).
    void addProgram(const GLProgram* program);
    // The program and every value the state sends with it.
    void addProgramState(GLProgramState* state);

    // Something this frame draws cannot be described: it must draw.
    void setUndescribed() { _undescribed = true; }
    bool isUndescribed() const { return _undescribed; }

    std::uint64_t digest() const;

    // A digest of its own for one part of the frame (one command, or what
    // the whole frame is drawn through), taken besides the frame's: what
    // is added between the two calls goes into both. Parts do not nest.
    void beginPart();
    std::uint64_t endPart();
    // For a command that describes where it draws from the same values it
    // draws with (a label's letters): a world rectangle (at z 0) it draws
    // within, or that it can touch anything. Read once the part ends.
    void addArea(const Rect& world);
    void addWholeWindow() { _partWhole = true; }
    // The union of the part's areas; false when it gave none or the whole
    // window.
    bool partArea(Rect& area) const;

private:
    XXH3_state_t* _state;
    XXH3_state_t* _partState;
    bool _inPart = false;
    bool _partWhole = false;
    bool _partHasArea = false;
    Rect _partArea;
    bool _undescribed = false;
};

// The generation of each texture's contents and sampling: 0 for a texture
// never changed (or a name never made). GL.h gives every change a new one.
namespace TextureContents {
std::uint64_t generation(GLuint name);
// Level 0's size in texels as last defined; false for a name with no store.
bool size(GLuint name, GLsizei& width, GLsizei& height);
}  // namespace TextureContents

}  // namespace engine
