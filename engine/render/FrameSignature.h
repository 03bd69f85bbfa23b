#pragma once

#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

    // Every command of every frame adds a few small values: they are
    // gathered in a buffer and hashed in bulk (a part at its end, the frame
    // as the buffer fills), not one hash update each, so a digest does not
    // depend on how the bytes were gathered.
    void addBytes(const void* bytes, std::size_t length) {
        if (length == 0) return;
        if (static_cast<std::size_t>(_end - _cursor) < length) makeRoom(length);
        std::memcpy(_cursor, bytes, length);
        _cursor += length;
    }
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
    // is added between the two calls goes into both (into the frame's as
    // the part's digest). Parts do not nest.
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
    // Hands the frame's state the gathered bytes before the open part (all
    // of them outside a part) and grows the buffer when that is not room
    // enough.
    void makeRoom(std::size_t length);

    XXH3_state_t* _state;    // the frame's bytes that have left the buffer
    XXH3_state_t* _scratch;  // for digest(), which leaves _state as it is
    std::unique_ptr<unsigned char[]> _buffer;
    std::size_t _capacity = 0;
    unsigned char* _cursor = nullptr;
    unsigned char* _end = nullptr;
    std::size_t _partBegin = 0;  // where the open part starts in the buffer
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
