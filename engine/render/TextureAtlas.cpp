/*
 * Keeps an array of quads and a matching index array in ordinary memory, mirrors them in two GL
 * buffers and draws any range of them with one indexed call. Edits touch the memory arrays and
 * mark them as changed; a draw carries changed quads to GL first and then clears the mark. The
 * buffers come into being at initialisation or at the first draw, with a vertex-array object where
 * the configuration supports one, and from then on a non-zero _VAOname decides which of the two
 * draw paths runs. Initialisation has to come before anything else, since without a capacity every
 * write and draw is refused.
 */
#include "engine/render/TextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GLExtensions.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/QuadBuffers.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

constexpr std::size_t kQuadBytes = sizeof(Quad);
// Two triangles of 16-bit indices, 12 bytes a quad. The same figure sizes the index array and
// turns a first quad into a byte offset when drawing.
constexpr std::size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);

bool usesVAO() { return Configuration::getInstance()->supportsShareableVAO(); }

// Larger atlases would need indices above 65,535, which wrap in 16 bits
// and draw other quads' vertices.
bool capacityAllowed(const char* operation, ssize_t capacity) {
    // At the upper limit of 16,384 quads the last quad uses vertices 65,532 to 65,535, the highest
    // a 16-bit index can name.
    if (capacity >= 0 && capacity <= TextureAtlas::MAX_CAPACITY) return true;
    log("TextureAtlas: %s refused: capacity %ld is not between 0 and %ld", operation, static_cast<long>(capacity),
        static_cast<long>(TextureAtlas::MAX_CAPACITY));
    return false;
}

}  // namespace

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas() {
    std::free(_quads);
    std::free(_indices);
    // Both names are generated together, and GL ignores a zero in the list.
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) glDeleteBuffers(2, _buffersVBO);
    if (_VAOname != 0) {
        glext::deleteVertexArrays(1, &_VAOname);
        // GL may hand a deleted name out again, so the state cache must not go on taking this one
        // as bound.
        GLStateCache::bindVAO(0);
    }
}

std::string TextureAtlas::getDescription() const {
    return formatString("<TextureAtlas | totalQuads = %d>", _totalQuads);
}

// May be called again on a live atlas: the arrays are replaced, while GL objects already made are
// kept and refilled, whatever buffers says. A refused capacity leaves the atlas as it was; a
// failed allocation leaves it with no arrays, no texture and capacity 0.
bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity, Buffers buffers) {
    if (!capacityAllowed("initWithTexture", capacity)) return false;
    _totalQuads = 0;
    _capacity = static_cast<int>(capacity);
    _texture = texture;

    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    if (_capacity > 0) {
        _quads = static_cast<Quad*>(std::calloc(static_cast<std::size_t>(_capacity), kQuadBytes));
        _indices = static_cast<GLushort*>(std::calloc(static_cast<std::size_t>(_capacity), kIndexBytesPerQuad));
        // One of the two may have succeeded, so both are freed; free() accepts null.
        if (!_quads || !_indices) {
            std::free(_quads);
            std::free(_indices);
            _quads = nullptr;
            _indices = nullptr;
            _capacity = 0;
            _texture = nullptr;
            return false;
        }
    }

    setupIndices();
    if (hasBuffers()) {
        mapBuffers();
    } else if (buffers == Buffers::AtInit) {
        createBuffers();
    }
    _dirty = true;
    return true;
}

// The path with a vertex-array object creates and fills everything in one call. The other only
// needs the two names before the ordinary upload.
void TextureAtlas::createBuffers() {
    if (usesVAO()) {
        setupVBOandVAO();
    } else {
        glGenBuffers(2, _buffersVBO);
        mapBuffers();
    }
}

// The indices depend on the capacity alone, never on the quads, so inserting or removing quads
// leaves them untouched and only a new capacity calls for this.
void TextureAtlas::setupIndices() { QuadBuffers::fillIndices(_indices, _capacity); }

void TextureAtlas::setupVBOandVAO() {
    QuadBuffers::createWithVAO(&_VAOname, _buffersVBO, _quads, _indices, _capacity, 3);
}

void TextureAtlas::mapBuffers() {
    // The index buffer binding belongs to the bound vertex-array object, so binding ours with
    // another object active would change what that one draws.
    GLStateCache::bindVAO(0);
    QuadBuffers::upload(_buffersVBO, _quads, _indices, _capacity);
}

// The quads stay as they are, so nothing is marked for upload; the next draw binds the new
// texture's name.
void TextureAtlas::setTexture(Texture2D* texture) { _texture = texture; }

// The mark is set when the pointer is handed out, not when it is written through: ask again for
// writes made after a draw. The pointer is null at capacity 0 and goes stale when the capacity
// changes or the atlas is initialised again.
Quad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

void TextureAtlas::refuse(const char* operation, ssize_t index) const {
    log("TextureAtlas: %s at index %ld refused: %d quads in use, capacity %d", operation, static_cast<long>(index),
        _totalQuads, _capacity);
}

void TextureAtlas::updateQuad(const Quad& quad, ssize_t index) {
    if (index < 0 || index >= _capacity) {
        refuse("updateQuad", index);
        return;
    }
    // With 3 quads in use, a write at index 7 makes it 8. Slots 3 to 6 then count as in use with
    // whatever they held before.
    _totalQuads = std::max(_totalQuads, static_cast<int>(index + 1));
    _quads[index] = quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const Quad& quad, ssize_t index) {
    // An index past the quads in use moves nothing, as in the writes of
    // callers that fill their slots out of order; it stays below the
    // capacity all the same.
    if (index < 0 || index >= _capacity || _totalQuads >= _capacity) {
        refuse("insertQuad", index);
        return;
    }
    // With 5 quads in use, inserting at 2 moves quads 2 to 4 up to 3 to 5. Inserting at 8 gives
    // -3, so nothing moves and the number in use still grows by one, to 6.
    const int moved = _totalQuads - static_cast<int>(index);
    ++_totalQuads;
    if (moved > 0) {
        // Source and target overlap, which memmove allows and memcpy does not.
        std::memmove(static_cast<void*>(_quads + index + 1), _quads + index,
                     static_cast<std::size_t>(moved) * kQuadBytes);
    }
    _quads[index] = quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    if (index < 0 || index >= _totalQuads) {
        refuse("removeQuadAtIndex", index);
        return;
    }
    // With 5 quads in use, removing index 1 moves 3 quads down, 2 to 4 into 1 to 3. Removing the
    // last one moves none.
    const int moved = _totalQuads - 1 - static_cast<int>(index);
    if (moved > 0) {
        std::memmove(static_cast<void*>(_quads + index), _quads + index + 1,
                     static_cast<std::size_t>(moved) * kQuadBytes);
    }
    --_totalQuads;
    _dirty = true;
}

// A negative amount lowers the count. The change mark is left alone, since getQuads() has set it
// already for the writes this accounts for.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
    const ssize_t total = _totalQuads + amount;
    if (total < 0 || total > _capacity) {
        log("TextureAtlas: increaseTotalQuadsWith %ld refused: %d quads in use, capacity %d", static_cast<long>(amount),
            _totalQuads, _capacity);
        return;
    }
    _totalQuads = static_cast<int>(total);
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    if (newCapacity == _capacity) return true;
    if (!capacityAllowed("resizeCapacity", newCapacity)) return false;
    const int oldCapacity = _capacity;
    _totalQuads = std::min(static_cast<int>(newCapacity), _totalQuads);
    _capacity = static_cast<int>(newCapacity);

    Quad* quads = nullptr;
    GLushort* indices = nullptr;
    bool failed = false;
    if (_capacity == 0) {
        // Nothing to keep; realloc to zero bytes is no way to say so.
        std::free(_quads);
        std::free(_indices);
    } else {
        const auto count = static_cast<std::size_t>(_capacity);
        quads = static_cast<Quad*>(std::realloc(_quads, count * kQuadBytes));
        if (!quads) {
            // A failed realloc leaves the old block alive, so the pointer must stay for the free()
            // below. After a successful one the old pointer is dead, hence the assignment at once.
            failed = true;  // _quads is still the old block
        } else {
            _quads = quads;
            if (_capacity > oldCapacity) {
                std::memset(static_cast<void*>(quads + oldCapacity), 0,
                            static_cast<std::size_t>(_capacity - oldCapacity) * kQuadBytes);
            }
        }
        // New entries need no clearing, as setupIndices() fills the whole array afterwards.
        indices = static_cast<GLushort*>(std::realloc(_indices, count * kIndexBytesPerQuad));
        if (!indices) {
            failed = true;
        } else {
            _indices = indices;
        }
        // Arrays of unequal length would be unusable, so if either allocation fails both go.
        if (failed) {
            std::free(_quads);
            std::free(_indices);
            quads = nullptr;
            indices = nullptr;
        }
    }
    _quads = quads;
    _indices = indices;

    if (failed) {
        _totalQuads = 0;
        _capacity = 0;
        return false;
    }
    setupIndices();
    // Buffers not made yet are made from the arrays at the first draw.
    if (hasBuffers()) mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

// Comparing start with the capacity less count avoids a sum that could overflow. The early return
// for a count of 0 also keeps an empty deferred atlas from creating its buffers.
void TextureAtlas::drawNumberOfQuads(ssize_t count, ssize_t start) {
    if (count <= 0) return;
    // The upload reads the quads and the draw reads the indices up to the
    // last quad drawn: both arrays end at the capacity.
    if (start < 0 || start > _capacity - count) {
        log("TextureAtlas: drawing %ld quads from %ld refused: capacity %d", static_cast<long>(count),
            static_cast<long>(start), _capacity);
        return;
    }
    if (!hasBuffers()) {
        // A deferred atlas: the new buffers hold the quads as they are now.
        createBuffers();
        _dirty = false;
    }
    GLStateCache::bindTexture2D(_texture ? _texture->getName() : 0);

    // With an index buffer bound, glDrawElements takes this pointer as a byte offset: drawing 3
    // quads from quad 10 starts at byte 120 and reads 18 indices.
    const auto indexOffset = reinterpret_cast<const GLvoid*>(static_cast<std::size_t>(start) * kIndexBytesPerQuad);
    const auto indexCount = static_cast<GLsizei>(count * 6);
    if (_VAOname != 0) {
        if (_dirty) {
            // Orphan the old store and write the new quads into a fresh one.
            // Everything up to the last quad drawn goes up, since the
            // indices of quad i always point at vertices 4i to 4i + 3.
            const std::size_t bytes = static_cast<std::size_t>(start + count) * kQuadBytes;
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
            void* mapped = glext::mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            if (mapped) {
                std::memcpy(mapped, _quads, bytes);
                glext::unmapBuffer(GL_ARRAY_BUFFER);
            } else {
                // Mapping can fail, and then the same bytes go up by an ordinary copy.
                glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _quads);
            }
            // The vertex-array object remembers the buffer behind its attributes, so unbinding
            // here takes nothing from the draw.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GLStateCache::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexOffset);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(static_cast<std::size_t>(start) * kQuadBytes),
                            static_cast<GLsizeiptr>(static_cast<std::size_t>(count) * kQuadBytes), _quads + start);
            _dirty = false;
        }
        // Attribute pointers refer to the array buffer bound when they are set, so the layout has
        // to follow the bind above.
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        QuadBuffers::setVertexLayout(3);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexOffset);
        // Code that draws from client memory would have its pointers read as buffer offsets if
        // these stayed bound.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<int>(indexCount));
    }
}

// The bytes of the quads in use go in, so moving one vertex or changing one colour alters the
// signature even when texture and count stay the same.
void TextureAtlas::describe(FrameSignature& signature) const {
    signature.addTexture(_texture ? _texture->getName() : 0);
    signature.add(_totalQuads);
    if (_quads != nullptr && _totalQuads > 0)
        signature.addBytes(_quads, sizeof(Quad) * static_cast<std::size_t>(_totalQuads));
}

}  // namespace engine
