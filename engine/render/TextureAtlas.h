#pragma once

#include <sys/types.h>

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/render/GL.h"
#include "engine/render/Quad.h"

namespace engine {

class FrameSignature;
class Texture2D;

// A growable array of textured quads that all sample one texture, with its
// own vertex and index buffers, drawn with one glDrawElements. Its owners
// write quads by index, insert and remove them and grow the capacity; the
// quads reach GL again only when something changed since the last draw.
//
// The first getTotalQuads() quads are in use. Every write is checked
// against the quads in use and the capacity: a write out of range is
// refused with a log line and changes nothing. Main thread only.
class TextureAtlas : public Ref {
public:
    // The indices are 16-bit: 65,536 vertices, four per quad.
    static constexpr ssize_t MAX_CAPACITY = 65536 / 4;

    TextureAtlas();
    ~TextureAtlas() override;
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    virtual std::string getDescription() const;

    // When the vertex and index buffers (and the vertex-array object) are
    // made: at once, or at the first draw, for owners that may never draw
    // through the atlas and should not hold GL memory until they do.
    enum class Buffers { AtInit, AtFirstDraw };

    // The texture may be null. Capacity 0 makes an empty atlas that
    // resizeCapacity() can grow. False (with a log line) for a capacity
    // below 0 or above MAX_CAPACITY, and when the memory cannot be had.
    bool initWithTexture(Texture2D* texture, ssize_t capacity, Buffers buffers = Buffers::AtInit);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture.get(); }
    void setTexture(Texture2D* texture);
    // Direct access for callers that write the quads themselves: the atlas
    // counts the array as changed.
    Quad* getQuads();
    // Whether the quads changed since the last upload.
    bool isDirty() const { return _dirty; }

    // Writes the quad at index (below the capacity); the quads in use reach
    // at least index + 1.
    void updateQuad(const Quad& quad, ssize_t index);
    // Moves the quads from index on up by one and writes the quad at index
    // (below the capacity); there must be room for one more quad.
    void insertQuad(const Quad& quad, ssize_t index);
    // Moves the quads after index (one in use) down by one.
    void removeQuadAtIndex(ssize_t index);
    void removeAllQuads() { _totalQuads = 0; }
    // For callers that wrote the quads through getQuads(). The number in use
    // stays between 0 and the capacity.
    void increaseTotalQuadsWith(ssize_t amount);

    // Keeps the first min(newCapacity, total) quads; new ones are zero. On
    // allocation failure the atlas is left empty with capacity 0 and the
    // answer is false. A capacity below 0 or above MAX_CAPACITY is refused
    // with a log line and changes nothing.
    bool resizeCapacity(ssize_t newCapacity);

    // Draws the quads in use. The caller has set the program, its uniforms
    // and the blend.
    void drawQuads();
    // Adds what drawQuads draws, its texture and quads in use, to a frame's
    // signature.
    void describe(FrameSignature& signature) const;
    // Draws count quads beginning at quad start; a range beyond the
    // capacity is refused with a log line.
    void drawNumberOfQuads(ssize_t count, ssize_t start);

protected:
    // Logs a write at index that is out of range.
    void refuse(const char* operation, ssize_t index) const;
    void setupIndices();
    void setupVBOandVAO();
    void mapBuffers();
    bool hasBuffers() const { return _buffersVBO[0] != 0 || _buffersVBO[1] != 0; }
    // Makes the GL objects and uploads the quads and indices into them.
    void createBuffers();

    GLushort* _indices = nullptr;  // 6 per quad of capacity, C allocator
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};  // vertices, indices
    bool _dirty = false;
    int _totalQuads = 0;
    int _capacity = 0;
    RefPtr<Texture2D> _texture;
    Quad* _quads = nullptr;  // capacity entries, C allocator
};

}  // namespace engine
