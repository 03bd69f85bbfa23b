#include "engine/render/FrameSignature.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {
// Enough for a few hundred commands between two bulk updates.
constexpr std::size_t kGathered = 64 * 1024;
}  // namespace

FrameSignature::FrameSignature()
    : _state(XXH3_createState()),
      _scratch(XXH3_createState()),
      _buffer(new unsigned char[kGathered]),
      _capacity(kGathered) {
    reset();
}

FrameSignature::~FrameSignature() {
    XXH3_freeState(_state);
    XXH3_freeState(_scratch);
}

void FrameSignature::reset() {
    XXH3_64bits_reset(_state);
    _cursor = _buffer.get();
    _end = _buffer.get() + _capacity;
    _partBegin = 0;
    _inPart = false;
    _undescribed = false;
}

void FrameSignature::makeRoom(std::size_t length) {
    unsigned char* start = _buffer.get();
    const std::size_t used = static_cast<std::size_t>(_cursor - start);
    // The bytes before an open part are the frame's alone: hashed now.
    const std::size_t done = _inPart ? _partBegin : used;
    if (done > 0) {
        XXH3_64bits_update(_state, start, done);
        std::memmove(start, start + done, used - done);
        _cursor -= done;
        _partBegin = 0;
    }
    const std::size_t kept = static_cast<std::size_t>(_cursor - start);
    if (_capacity - kept >= length) return;
    // A part larger than the buffer (a command of many quads) grows it.
    const std::size_t capacity = std::max(_capacity * 2, kept + length);
    std::unique_ptr<unsigned char[]> grown(new unsigned char[capacity]);
    std::memcpy(grown.get(), start, kept);
    _buffer = std::move(grown);
    _capacity = capacity;
    _cursor = _buffer.get() + kept;
    _end = _buffer.get() + _capacity;
}

void FrameSignature::beginPart() {
    _partBegin = static_cast<std::size_t>(_cursor - _buffer.get());
    _inPart = true;
    _partWhole = false;
    _partHasArea = false;
}

void FrameSignature::addArea(const Rect& world) {
    if (!(world.size.width > 0.0f && world.size.height > 0.0f)) return;
    if (!_partHasArea) {
        _partArea = world;
        _partHasArea = true;
        return;
    }
    const float minX = std::min(_partArea.getMinX(), world.getMinX());
    const float minY = std::min(_partArea.getMinY(), world.getMinY());
    const float maxX = std::max(_partArea.getMaxX(), world.getMaxX());
    const float maxY = std::max(_partArea.getMaxY(), world.getMaxY());
    _partArea = Rect(minX, minY, maxX - minX, maxY - minY);
}

bool FrameSignature::partArea(Rect& area) const {
    if (_partWhole || !_partHasArea) return false;
    area = _partArea;
    return true;
}

std::uint64_t FrameSignature::endPart() {
    _inPart = false;
    unsigned char* part = _buffer.get() + _partBegin;
    const std::uint64_t partDigest = XXH3_64bits(part, static_cast<std::size_t>(_cursor - part));
    // The frame takes the part by its digest, in the part's place: every
    // byte of it still decides the frame's digest, hashed once.
    _cursor = part;
    add(partDigest);
    return partDigest;
}

std::uint64_t FrameSignature::digest() const {
    XXH3_copyState(_scratch, _state);
    XXH3_64bits_update(_scratch, _buffer.get(), static_cast<std::size_t>(_cursor - _buffer.get()));
    return XXH3_64bits_digest(_scratch);
}

void FrameSignature::addTexture(GLuint name) {
    add(name);
    add(TextureContents::generation(name));
}

void FrameSignature::addProgram(const GLProgram* program) {
    if (program == nullptr) {
        add(GLuint{0});
        return;
    }
    add(program->getProgram());
    const std::uint8_t flags = program->getBuiltinFlags();
    add(flags);
    if ((flags & GLProgram::BUILTIN_USES_RANDOM) != 0) setUndescribed();
    if ((flags & GLProgram::BUILTIN_USES_TIME) != 0) {
        // The time uniforms follow the frame count.
        const Director* director = Director::peekInstance();
        add(director != nullptr ? director->getTotalFrames() : 0u);
    }
}

void FrameSignature::addProgramState(GLProgramState* state) {
    if (state == nullptr) {
        addProgram(nullptr);
        return;
    }
    addProgram(state->getGLProgram());
    state->describe(*this);
}

namespace TextureContents {

namespace {
// By texture name. A new generation is never one handed out before, so a
// name deleted and made again with other pixels signs differently. Main
// thread only, as every GL call is.
std::unordered_map<GLuint, std::uint64_t> g_generations;
std::uint64_t g_lastGeneration = 0;
struct Size {
    GLsizei width;
    GLsizei height;
};
std::unordered_map<GLuint, Size> g_sizes;

void changed(GLuint name) { g_generations[name] = ++g_lastGeneration; }

// The textures attached to each framebuffer, by attachment point.
struct Attachment {
    GLenum point;
    GLuint texture;
};
std::unordered_map<GLuint, std::vector<Attachment>> g_attachments;

GLuint boundFramebuffer() {
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return static_cast<GLuint>(name);
}

void drawnInto(GLuint framebuffer) {
    if (framebuffer == 0) return;
    const auto found = g_attachments.find(framebuffer);
    if (found == g_attachments.end()) return;
    for (const Attachment& attachment : found->second) changed(attachment.texture);
}

GLuint bound() {
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return static_cast<GLuint>(name);
}
}  // namespace

void changedBound() { changed(bound()); }

void definedBound(GLint level, GLsizei width, GLsizei height) {
    const GLuint name = bound();
    changed(name);
    if (level == 0) g_sizes[name] = {width, height};
}

void deleted(GLsizei count, const GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) {
        changed(names[i]);
        g_sizes.erase(names[i]);
    }
}

void bindFramebuffer(GLenum target, GLuint framebuffer) {
    drawnInto(boundFramebuffer());
    (glBindFramebuffer)(target, framebuffer);
    drawnInto(framebuffer);
}

void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
    (glFramebufferTexture2D)(target, attachment, textarget, texture, level);
    const GLuint framebuffer = boundFramebuffer();
    if (framebuffer == 0) return;
    std::vector<Attachment>& attached = g_attachments[framebuffer];
    // The texture it held is no longer drawn into; the new one is.
    drawnInto(framebuffer);
    std::erase_if(attached, [&](const Attachment& a) { return a.point == attachment; });
    if (texture != 0) {
        attached.push_back({attachment, texture});
        changed(texture);
    }
    if (attached.empty()) g_attachments.erase(framebuffer);
}

void deleteFramebuffers(GLsizei count, const GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) {
        drawnInto(names[i]);
        g_attachments.erase(names[i]);
    }
    (glDeleteFramebuffers)(count, names);
}

bool size(GLuint name, GLsizei& width, GLsizei& height) {
    const auto found = g_sizes.find(name);
    if (found == g_sizes.end() || found->second.width <= 0 || found->second.height <= 0) return false;
    width = found->second.width;
    height = found->second.height;
    return true;
}

std::uint64_t generation(GLuint name) {
    // A frame's commands mostly ask for the same texture again: the answer
    // last given holds until any texture changes, since every change takes
    // a new generation.
    static GLuint lastName = 0;
    static std::uint64_t lastAsked = 0;
    static std::uint64_t lastAnswer = 0;
    if (name == lastName && lastAsked == g_lastGeneration && lastAsked != 0) return lastAnswer;
    const auto found = g_generations.find(name);
    lastAnswer = found != g_generations.end() ? found->second : 0;
    lastName = name;
    lastAsked = g_lastGeneration;
    return lastAnswer;
}

}  // namespace TextureContents

}  // namespace engine
