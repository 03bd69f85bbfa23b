/*
 * Keeps one quad per particle slot in a heap array, rewrites a slot on each call of
 * updateQuadWithParticle and hands the first _particleIndex quads to the renderer as one command.
 * Setup has a fixed order: the base class init, the arrays, the indices, and then the GL buffers
 * made from those arrays. When a draw scale below 1 is set, draw first tries a detour through an
 * offscreen texture and uses the direct command if that returns false. Texture coordinates are
 * worked out once per rect or drawn part and picked up as each quad is rewritten. The smoke preset
 * at the end configures the same machinery and builds its dot in memory.
 */
#include "engine/sprites/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Configuration.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/core/Log.h"
#include "engine/render/Blending.h"
#include "engine/render/FillMeter.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GLExtensions.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/QuadBuffers.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

constexpr std::size_t kQuadBytes = sizeof(Quad);
// Two triangles of three 16-bit indices each, 12 bytes a quad.
constexpr std::size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);
// Pi / 180: a rotation of 90 degrees becomes about 1.5708 radians.
constexpr float kDegreesToRadians = 0.017453292f;

bool usesVAO() { return Configuration::getInstance()->supportsShareableVAO(); }

// With no director yet, points and pixels are taken as equal.
float contentScaleFactor() {
    Director* director = Director::peekInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

// Shared by the create functions. A system whose init succeeds comes back autoreleased, so a
// caller that wants to keep it must retain it; one whose init fails is deleted here and null is
// returned. A null from a failed nothrow new passes straight through.
template <typename System>
System* makeSystem(System* system, int numberOfParticles) {
    if (system == nullptr) return nullptr;
    if (system->initWithTotalParticles(numberOfParticles)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

// Goes by way of int because converting a float that does not fit straight to an unsigned byte is
// undefined. The fraction is dropped, so 254.9 gives 254, and a value beyond a byte wraps: 300
// becomes 44.
std::uint8_t toByte(float value) { return static_cast<std::uint8_t>(static_cast<int>(value)); }

// From a to b by t, exactly a at 0 and b at 1, so that a whole drawn part
// gives the very coordinates a whole square always had.
float between(float a, float b, float t) {
    if (t == 0.0f) return a;
    // In floats a + (b - a) need not round back to b, hence a case of its own.
    if (t == 1.0f) return b;
    return a + (b - a) * t;
}

// Exact comparison suffices, as the default part's 0 and 1 are stored exactly. A part that misses
// them by a rounding error simply counts as trimmed.
bool isWhole(const Rect& part) {
    return part.origin.x == 0.0f && part.origin.y == 0.0f && part.size.width == 1.0f && part.size.height == 1.0f;
}

// The blend that lays a texture of particles drawn with `blend` onto
// transparent black over the window as the particles themselves would
// have been: premultiplied "over" is associative, and additions of
// non-negative colours (each saturating at 1) are too. False for any
// other blend.
bool targetBlendFor(const BlendFactors& blend, BlendFactors& shown) {
    if (blend == BlendFactors::PREMULTIPLIED_ALPHA) {
        shown = blend;
        return true;
    }
    if (blend.dst == GL_ONE && (blend.src == GL_ONE || blend.src == GL_SRC_ALPHA)) {
        // Any multiplication by source alpha has already happened while drawing into the target,
        // so the second step must add the colours as they are. White at alpha 0.5 lands in the
        // target as 0.5 and is added to the window as 0.5; applying alpha again would darken it.
        shown = BlendFactors{GL_ONE, GL_ONE};
        return true;
    }
    return false;
}

}  // namespace

ParticleSystemQuad* ParticleSystemQuad::create() { return makeSystem(new (std::nothrow) ParticleSystemQuad(), 150); }

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return makeSystem(new (std::nothrow) ParticleSystemQuad(), numberOfParticles);
}

ParticleSystemQuad::ParticleSystemQuad() = default;

ParticleSystemQuad::~ParticleSystemQuad() {
    // free accepts null, so a system whose init failed before its arrays existed is destroyed the
    // same way.
    std::free(_quads);
    std::free(_indices);
    deleteBuffers();
}

std::string ParticleSystemQuad::getDescription() const {
    // The fixed text takes 49 characters and two ints at most 11 each, 71 in all, so the buffer
    // holds it with its terminator.
    char text[96];
    std::snprintf(text, sizeof(text), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
    return text;
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    // Checked before anything is allocated. At four vertices a quad, 16384 particles use vertices
    // 0 to 65535, the whole range of a 16-bit index.
    if (numberOfParticles > MAX_PARTICLES) {
        log("ParticleSystemQuad: %d particles are more than the %d a quad system can index", numberOfParticles,
            MAX_PARTICLES);
        return false;
    }
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    // The steps from here on read _totalParticles, so they must come after the base class init.
    if (!allocateMemory()) return false;
    setupIndices();
    setupBuffers();
    // The renderer moves the quads into world space before they are drawn.
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

// --------------------------------------------------------------- memory

bool ParticleSystemQuad::allocateMemory() {
    // Old arrays go first, so this can be called again, but their contents are lost. After a
    // failure both members are null.
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    // At least one slot, so that an empty system still owns its arrays.
    const std::size_t count = static_cast<std::size_t>(_totalParticles > 0 ? _totalParticles : 1);
    // Zeroed, so a slot not yet written has its four corners at one point and covers no pixels.
    auto* quads = static_cast<Quad*>(std::calloc(count, kQuadBytes));
    auto* indices = static_cast<GLushort*>(std::calloc(count, kIndexBytesPerQuad));
    if (quads == nullptr || indices == nullptr) {
        log("ParticleSystemQuad: not enough memory for %d quads", _totalParticles);
        // One of the two may have been allocated; free ignores the null of the other.
        std::free(quads);
        std::free(indices);
        return false;
    }
    _quads = quads;
    _indices = indices;
    return true;
}

// Must follow each fresh allocation: a zeroed index array would point every corner of every
// triangle at vertex 0, and nothing would show.
void ParticleSystemQuad::setupIndices() { QuadBuffers::fillIndices(_indices, _totalParticles); }

void ParticleSystemQuad::deleteBuffers() {
    // glDeleteBuffers skips names that are 0, so one call serves even if only one buffer exists.
    // Zeroing the names afterwards makes a second call do nothing and tells postStep that there is
    // no buffer.
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_VAOname != 0) {
        glext::deleteVertexArrays(1, &_VAOname);
        // GL goes back to vertex array 0 by itself when the bound one is deleted; binding 0
        // through the cache as well brings its record in line.
        GLStateCache::bindVAO(0);
        _VAOname = 0;
    }
}

// Both branches begin by deleting the old buffers, so this can be called again after a resize.
void ParticleSystemQuad::setupBuffers() {
    if (usesVAO()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
}

void ParticleSystemQuad::setupVBOandVAO() {
    deleteBuffers();
    // GL stores the element buffer binding in whichever vertex array is bound, so work starts with
    // none bound to keep it out of another object's.
    GLStateCache::bindVAO(0);
    QuadBuffers::createWithVAO(&_VAOname, _buffersVBO, _quads, _indices, _totalParticles, 2);
}

void ParticleSystemQuad::setupVBO() {
    deleteBuffers();
    glGenBuffers(2, _buffersVBO);
    QuadBuffers::upload(_buffersVBO, _quads, _indices, _totalParticles);
}

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    // Only growth beyond the allocation touches memory. With 200 allocated, asking for 100 just
    // lowers the count, and asking for 180 later just raises it again.
    if (totalParticles > _allocatedParticles) {
        if (totalParticles > MAX_PARTICLES) {
            log("ParticleSystemQuad: %d particles are more than the %d a quad system can index", totalParticles,
                MAX_PARTICLES);
            return;
        }
        const auto count = static_cast<std::size_t>(totalParticles);
        // Each block that moves stays in use even when a later one fails, so
        // nothing is lost; the counts only change once all three succeeded.
        auto* particles = new (std::nothrow) Particle[count]();
        auto* quads = static_cast<Quad*>(std::realloc(_quads, count * kQuadBytes));
        // A successful realloc has already released the old block, so the member must take the new
        // address at once, even if the index array then fails.
        if (quads) _quads = quads;
        auto* indices = static_cast<GLushort*>(std::realloc(_indices, count * kIndexBytesPerQuad));
        if (indices) _indices = indices;
        if (particles == nullptr || quads == nullptr || indices == nullptr) {
            log("ParticleSystemQuad: not enough memory for %d particles; keeping %d", totalParticles,
                _allocatedParticles);
            // The new particle array is the only block not yet owned by a member; delete[] accepts
            // null.
            delete[] particles;
            return;
        }
        delete[] _particles;
        _particles = particles;
        // realloc leaves the added bytes unset, and the old quads belong to particles that are
        // being dropped. Clearing both arrays gives the same start as allocateMemory.
        std::memset(static_cast<void*>(_quads), 0, count * kQuadBytes);
        std::memset(_indices, 0, count * kIndexBytesPerQuad);
        _allocatedParticles = _totalParticles = totalParticles;
        // The new particle array holds none of the old particles, so none may be counted as live.
        _particleCount = 0;
        // The indices must be in place before setupBuffers passes the arrays to GL. The texture
        // coordinates written after that reach the vertex buffer with the next postStep.
        setupIndices();
        setupBuffers();
        initTexCoordsWithTexture();
    } else {
        _totalParticles = totalParticles < 0 ? 0 : totalParticles;
        if (_particleCount > _totalParticles) _particleCount = _totalParticles;
    }
    resetSystem();
}

// -------------------------------------------------------------- texture

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    // Needed although setTextureWithRect has its own check, because the texture's size is read
    // before that call.
    if (texture == nullptr) {
        log("ParticleSystemQuad::setTexture: a null texture is ignored");
        return;
    }
    setTextureWithRect(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        log("ParticleSystemQuad::setTextureWithRect: a null texture is ignored");
        return;
    }
    // Compared by GL name, so another Texture2D object with the same name does not replace the one
    // held; only the rect is applied.
    if (_texture == nullptr || _texture->getName() != texture->getName()) ParticleSystem::setTexture(texture);
    // What was clear in the old picture says nothing of the new one.
    _drawnPart = Rect(0, 0, 1, 1);
    // Comes after the reset of the part, because the coordinates of the part are computed from it
    // here.
    initTexCoordsWithRect(rect);
}

// Setting a texture or rect resets the part to the whole, so a part must be set after them.
// Without a texture it is only stored.
void ParticleSystemQuad::setDrawnPart(const Rect& part) {
    _drawnPart = part;
    if (_texture) initTexCoordsWithRect(_texRect);
}

// Turns a rect in points into fractions of the texture, with the upper edge having the smaller
// value. At a content scale of 2, a rect at x 16 and 16 wide on a texture 64 pixels wide gives
// left 32 / 64 = 0.5 and right 0.5 + 32 / 64 = 1.
void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    _texRect = pointRect;
    const float scale = contentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);

    // Without a texture the rect is measured against its own size.
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }

    const float rectLeft = rect.origin.x / wide;
    const float rectRight = rectLeft + rect.size.width / wide;
    const float rectUpper = rect.origin.y / high;
    const float rectLower = rectUpper + rect.size.height / high;
    const Rect& part = _drawnPart;
    _wholeTexCoords = {rectLeft, rectUpper, rectRight, rectLower};
    // The part is a fraction of the rect, not of the texture. With the rect from 0.5 to 1, a part
    // at 0.25 and 0.5 wide runs from 0.625 to 0.875.
    _partTexCoords = {between(rectLeft, rectRight, part.origin.x), between(rectUpper, rectLower, part.origin.y),
                      between(rectLeft, rectRight, part.origin.x + part.size.width),
                      between(rectUpper, rectLower, part.origin.y + part.size.height)};

    if (_quads == nullptr) return;
    // Each slot gets the whole rect for now; updateQuadWithParticle chooses between the whole and
    // the part when it writes the slot.
    for (int i = 0; i < _totalParticles; ++i) {
        Quad& quad = _quads[i];
        quad.tl.texCoord = {rectLeft, rectUpper};
        quad.bl.texCoord = {rectLeft, rectLower};
        quad.tr.texCoord = {rectRight, rectUpper};
        quad.br.texCoord = {rectRight, rectLower};
    }
}

void ParticleSystemQuad::initTexCoordsWithTexture() {
    if (_texture) initTexCoordsWithRect(Rect(Vec2::ZERO, _texture->getContentSize()));
}

// ---------------------------------------------------------------- quads

void ParticleSystemQuad::updateQuadWithParticle(Particle* particle, const Vec2& newPosition) {
    // The slot is taken from _particleIndex, not from the particle, so the caller must have set it
    // to a slot within the allocated quads.
    Quad& quad = _quads[_particleIndex];

    const Color4F& c = particle->color;
    Color4B color;
    // Here the colour is multiplied by its alpha: red 0.8 at alpha 0.5 is stored as 102 with alpha
    // 127. Otherwise the same red is stored as 204.
    if (_opacityModifyRGB) {
        color = Color4B(toByte(c.r * c.a * 255), toByte(c.g * c.a * 255), toByte(c.b * c.a * 255), toByte(c.a * 255));
    } else {
        color = Color4B(toByte(c.r * 255), toByte(c.g * 255), toByte(c.b * 255), toByte(c.a * 255));
    }
    quad.bl.color = quad.br.color = quad.tl.color = quad.tr.color = color;

    const float h = particle->size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;

    // The corners of the drawn part, from the particle's centre: left and
    // right, bottom and top (the part is measured from the top down).
    float left = -h;
    float right = h;
    float bottom = -h;
    float top = h;
    // The blend is looked at here, since it may change after the part is set.
    const bool trimmed = !isWhole(_drawnPart) && blendLeavesTargetUnchanged(_blendFunc, Color4F(0, 0, 0, 0));
    if (trimmed) {
        const Rect& part = _drawnPart;
        left = between(-h, h, part.origin.x);
        right = between(-h, h, part.origin.x + part.size.width);
        // The part's y runs down while the quad's y runs up, so this goes from h to -h. With h =
        // 16, a part at y 0.25 and 0.25 high has its top at 8 and its bottom at 0.
        top = between(h, -h, part.origin.y);
        bottom = between(h, -h, part.origin.y + part.size.height);
    }
    // Corners and coordinates must be trimmed together: the part's coordinates on a whole square
    // would stretch the picture. They are written for each particle because a change of blend can
    // switch the trimming on or off.
    const TexCoordBox& tex = trimmed ? _partTexCoords : _wholeTexCoords;
    quad.tl.texCoord = {tex.left, tex.upper};
    quad.bl.texCoord = {tex.left, tex.lower};
    quad.tr.texCoord = {tex.right, tex.upper};
    quad.br.texCoord = {tex.right, tex.lower};

    // A shortcut without sine and cosine; the formula in the other branch would give the same
    // corners with c0 = 1 and s0 = 0.
    if (particle->rotation == 0.0f) {
        quad.tl.position = Vec3(x + left, y + top, 0);
        quad.bl.position = Vec3(x + left, y + bottom, 0);
        quad.tr.position = Vec3(x + right, y + top, 0);
        quad.br.position = Vec3(x + right, y + bottom, 0);
    } else {
        // The corners turned clockwise by the rotation about the centre.
        const float c0 = std::cos(particle->rotation * kDegreesToRadians);
        // The sine is negated to turn clockwise. At 90 degrees c0 is 0 and s0 is -1, so the point
        // (0, h) above the centre moves to (h, 0) on its right.
        const float s0 = std::sin(particle->rotation * -kDegreesToRadians);
        auto corner = [&](float cx, float cy) { return Vec3(x + cx * c0 - cy * s0, y + cx * s0 + cy * c0, 0); };
        quad.bl.position = corner(left, bottom);
        quad.br.position = corner(right, bottom);
        quad.tr.position = corner(right, top);
        quad.tl.position = corner(left, top);
    }
}

void ParticleSystemQuad::postStep() {
    // With buffer 0 bound, glBufferSubData would raise a GL error.
    if (_buffersVBO[0] == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Sends all _totalParticles slots, not just the live ones.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_totalParticles * kQuadBytes), _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// NaN fails both comparisons and so becomes 1 too.
void ParticleSystemQuad::setDrawnAtScale(float scale) { _drawnAtScale = scale > 0.0f && scale < 1.0f ? scale : 1.0f; }

// Moves the quads into world space, finds their bounds on the window, redraws the target only if
// something it depends on has changed, and queues one quad that shows it. False is returned before
// anything is queued, so draw can queue the particles directly; true can also mean that nothing
// falls on the window.
bool ParticleSystemQuad::drawThroughTarget(Renderer* renderer, const Mat4& transform) {
    BlendFactors shownBlend;
    if (!targetBlendFor(_blendFunc, shownBlend)) return false;
    Director* director = Director::peekInstance();
    GLViewProtocol* view = director != nullptr ? director->getOpenGLView() : nullptr;
    // The bounds are mapped from points to pixels by a scale and an offset alone, which need not
    // hold under a custom projection.
    if (view == nullptr || director->getProjection() == Director::PROJECTION_CUSTOM) return false;
    // The window's pixels a point, and where the world's origin falls.
    const float pixelsX = view->getScaleX();
    const float pixelsY = view->getScaleY();
    const Vec2 origin = view->getViewPortRect().origin;
    const Size window = director->getWinSize();
    // Written as a negation so that NaN is refused too. The two scales are divisors further on.
    if (!(pixelsX > 0.0f && pixelsY > 0.0f && window.width > 0.0f && window.height > 0.0f)) return false;

    const auto count = static_cast<std::size_t>(_particleIndex);
    // Kept between visits with _worldQuads, the two swapped on a redraw:
    // a visit while particles live allocates nothing.
    std::vector<Quad>& world = _worldScratch;
    world.resize(count);
    // Starts inside out, so the first corner sets all four bounds.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    Renderer::transformQuadsToWorld(_quads, world.data(), static_cast<int>(count), transform);
    for (const Quad& out : world) {
        for (const QuadVertex* v : {&out.tl, &out.bl, &out.tr, &out.br}) {
            minX = std::min(minX, v->position.x);
            minY = std::min(minY, v->position.y);
            maxX = std::max(maxX, v->position.x);
            maxY = std::max(maxY, v->position.y);
        }
    }
    // Their bounds on the window, out to whole pixels: the quad that shows
    // them then starts and ends between pixels.
    const double left = std::floor(std::max(minX, 0.0f) * pixelsX + origin.x);
    // Clipping to the window before rounding keeps the target to about the window's size however
    // far particles have flown.
    const double bottom = std::floor(std::max(minY, 0.0f) * pixelsY + origin.y);
    const double right = std::ceil(std::min(maxX, window.width) * pixelsX + origin.x);
    const double top = std::ceil(std::min(maxY, window.height) * pixelsY + origin.y);
    // Nothing on the window (or bounds that are not numbers): nothing drawn.
    if (!(right > left && top > bottom)) return true;
    // Back from whole pixels to points. At 2 pixels a point and origin 0, quads from x 10.3 to
    // 20.2 cover pixels 20 to 41, so the box starts at 10 and is 10.5 wide.
    const Rect box(static_cast<float>((left - origin.x) / pixelsX), static_cast<float>((bottom - origin.y) / pixelsY),
                   static_cast<float>((right - left) / pixelsX), static_cast<float>((top - bottom) / pixelsY));
    // Rounded up: those 21 pixels at a scale of 0.5 need 11 texels.
    const int width = std::max(1, static_cast<int>(std::ceil((right - left) * _drawnAtScale)));
    const int height = std::max(1, static_cast<int>(std::ceil((top - bottom) * _drawnAtScale)));

    const GLuint texture = _texture->getName();
    // The generation stands beside the texture name because the same GL name can come to hold
    // other pixels.
    const TargetInputs inputs{
        box, width, height, _blendFunc, texture, TextureContents::generation(texture), getGLProgramState()};
    // The sizes must be compared before memcmp, which would otherwise read past a shorter
    // _worldQuads. Comparing bytes treats 0.0 and -0.0 as different, which costs a redraw but
    // cannot leave an outdated picture.
    const bool same = _targetDrawn && inputs == _targetInputs && world.size() == _worldQuads.size() &&
                      std::memcmp(world.data(), _worldQuads.data(), count * sizeof(Quad)) == 0;
    if (!same) {
        // Cleared before drawing, so that if the pass fails the next visit does not take the
        // target as up to date.
        _targetDrawn = false;
        const TextureTarget::Pass pass(_target, width, height);
        if (!pass) return false;
        Mat4 projection;
        // Maps the box in world points onto the whole target whatever its resolution, so the quads
        // need no scaling of their own.
        Mat4::createOrthographicOffCenter(box.getMinX(), box.getMaxX(), box.getMinY(), box.getMaxY(), -1024.0f, 1024.0f,
                                          &projection);
        director->pushMatrix(Director::MATRIX_STACK_PROJECTION, projection);
        // The box projection is on the director's stack only between push and pop, so the program
        // state has to be applied here. The quads are already in world space, hence the identity.
        getGLProgramState()->apply(Mat4::IDENTITY);
        director->popMatrix(Director::MATRIX_STACK_PROJECTION);
        GLStateCache::bindTexture2D(_texture->getName());
        GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
        // From the quads in memory: no vertex array object, no buffer.
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // With buffer 0 bound, GL takes the pointers below as addresses in memory; a buffer left
        // bound would turn them into offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        const auto* first = reinterpret_cast<const char*>(world.data());
        constexpr GLsizei kStride = sizeof(QuadVertex);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kStride,
                              first + offsetof(QuadVertex, position));
        // Normalised, so a byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                              first + offsetof(QuadVertex, color));
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                              first + offsetof(QuadVertex, texCoord));
        // GL reads client arrays during this call, so world may be swapped away afterwards.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT, _indices);

        if (renderer->measuresFill()) {
            // The target's texels (its clear, then each quad), counted as
            // the window's pixels they stand in for.
            const double texelsAPoint = static_cast<double>(width) * height / (box.size.width * box.size.height);
            double area = box.size.width * box.size.height;
            for (const Quad& quad : world) {
                const Vec2 corners[4] = {
                    Vec2(quad.bl.position.x, quad.bl.position.y), Vec2(quad.br.position.x, quad.br.position.y),
                    Vec2(quad.tr.position.x, quad.tr.position.y), Vec2(quad.tl.position.x, quad.tl.position.y)};
                area += FillMeter::clippedArea(corners, 4, box);
            }
            // The product is a number of texels; dividing by the pixels in a square point
            // expresses it as window area in points. A box of 100 by 100 points at 2 pixels a
            // point and scale 0.5 has a target of 100 by 100, so its clear alone is 10000 texels
            // and adds 2500.
            renderer->addFillAhead(area * texelsAPoint / (static_cast<double>(pixelsX) * pixelsY));
        }
        _worldQuads.swap(world);
        _targetInputs = inputs;
        _targetDrawn = true;
    }

    // The target's rows run from the bottom of the box up.
    const Color4B white(255, 255, 255, 255);
    // So v is 0 at the bottom corners, while initTexCoordsWithRect gives the smaller v to the top
    // ones.
    _targetQuad.bl = {{box.getMinX(), box.getMinY(), 0.0f}, white, {0.0f, 0.0f}};
    _targetQuad.br = {{box.getMaxX(), box.getMinY(), 0.0f}, white, {1.0f, 0.0f}};
    _targetQuad.tl = {{box.getMinX(), box.getMaxY(), 0.0f}, white, {0.0f, 1.0f}};
    _targetQuad.tr = {{box.getMaxX(), box.getMaxY(), 0.0f}, white, {1.0f, 1.0f}};
    // The box is already in world space, so the command gets the identity instead of transform.
    // The quad it points to is a member and so outlives this call.
    _quadCommand.init(_globalZOrder, _target.getTexture(), getGLProgramState(), shownBlend, &_targetQuad, 1,
                      Mat4::IDENTITY);
    _quadCommand.setUntinted(true);
    renderer->addCommand(&_quadCommand);
    return true;
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, std::uint32_t) {
    // Without a texture there is nothing to sample: the particles live on
    // but are not drawn.
    if (_particleIndex <= 0 || _texture == nullptr) return;
    if (_drawnAtScale < 1.0f && drawThroughTarget(renderer, transform)) return;
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads, _particleIndex,
                      transform);
    renderer->addCommand(&_quadCommand);
}

// ---------------------------------------------------------------- smoke

const char* const ParticleSmoke::DEFAULT_TEXTURE_KEY = "/__firePngData";

ParticleSmoke* ParticleSmoke::create() { return makeSystem(new (std::nothrow) ParticleSmoke(), 200); }

ParticleSmoke* ParticleSmoke::createWithTotalParticles(int numberOfParticles) {
    return makeSystem(new (std::nothrow) ParticleSmoke(), numberOfParticles);
}

bool ParticleSmoke::init() { return initWithTotalParticles(200); }

bool ParticleSmoke::initWithTotalParticles(int numberOfParticles) {
    // Must come first: the emission rate below is derived from _totalParticles.
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;

    _duration = INFINITE_DURATION;
    _emitterMode = Mode::GRAVITY;
    _gravity = Vec2::ZERO;
    _radialAccel = 0;
    _radialAccelVar = 0;
    _speed = 25;
    _speedVar = 10;
    _angle = 90;
    _angleVar = 5;

    Director* director = Director::getInstance();
    const Size winSize = director->getWinSize();
    setPosition(Vec2(winSize.width / 2, 0));
    _posVar = Vec2(20, 0);

    _life = 4;
    _lifeVar = 1;
    _startSize = 60.0f;
    _startSizeVar = 10.0f;
    _endSize = SAME_END_SIZE;
    // 200 particles living about 4 seconds give 50 a second, so births roughly balance deaths with
    // the system near full.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    _startColor = Color4F(0.8f, 0.8f, 0.8f, 1.0f);
    _startColorVar = Color4F(0.02f, 0.02f, 0.02f, 0.0f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);

    // A missing dot does not fail the init: the system still runs, and draw skips it until a
    // texture is set.
    if (Texture2D* texture = getDefaultTexture()) {
        setTexture(texture);
        // Must follow setTexture, which resets the part to the whole.
        setDrawnPart(defaultTextureDrawnPart());
    }
    setBlendAdditive(false);
    return true;
}

// rgba must have room for 32 * 32 * 4 = 4096 bytes.
void ParticleSmoke::makeDefaultImagePixels(unsigned char* rgba) {
    // Alpha against the distance from the centre pixel, one entry per whole
    // pixel from 0 to 15: a soft edge at both ends, nearly linear between.
    static constexpr float kProfile[16] = {255, 244, 230, 213, 194, 175, 155, 136, 119, 100, 80, 61, 42, 25, 11, 0};
    constexpr int kSize = 32;
    // Pixel 15 of 0 to 31 lies half a pixel off the true middle, so the disc covers pixels 1 to
    // 29, while row and column 0 are clear and so are 30 and 31.
    constexpr int kCentre = 15;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = static_cast<float>(x - kCentre);
            const float dy = static_cast<float>(y - kCentre);
            const float d = std::sqrt(dx * dx + dy * dy);
            float alpha = 0.0f;
            // Keeps i at 14 or less, so that kProfile[i + 1] stays inside the table; from 15 on
            // the pixel is clear.
            if (d < 15.0f) {
                const int i = static_cast<int>(d);
                const float t = d - static_cast<float>(i);
                // One pixel off the centre each way, d is 1.414, so alpha is 244 + (230 - 244) *
                // 0.414, which rounds to 238.
                alpha = kProfile[i] + (kProfile[i + 1] - kProfile[i]) * t;
            }
            const auto a = static_cast<unsigned char>(std::lround(alpha));
            unsigned char* pixel = rgba + (y * kSize + x) * 4;
            // White, premultiplied by its alpha.
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = a;
        }
    }
}

Rect ParticleSmoke::defaultTextureDrawnPart() {
    constexpr float kTexel = 1.0f / 32;
    // Linear filtering reaches texels whose centres lie less than one texel away. The outermost
    // centres of the disc are at 1.5 and 29.5, so the part runs from 0.5 to 30.5. That is 30 of 32
    // texels each way, about 88 percent of the square's area.
    return Rect(0.5f * kTexel, 0.5f * kTexel, 30 * kTexel, 30 * kTexel);
}

Texture2D* ParticleSmoke::getDefaultTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (cache == nullptr) return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(DEFAULT_TEXTURE_KEY)) return texture;

    unsigned char pixels[32 * 32 * 4];
    makeDefaultImagePixels(pixels);
    // adopt takes over the reference that new gives, so the image is released on each way out.
    const auto image = RefPtr<Image>::adopt(new (std::nothrow) Image());
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels, sizeof(pixels), 32, 32, 8, true)) {
        // Stored under the key looked up above, so later calls return there without building the
        // pixels again.
        texture = cache->addImage(image.get(), DEFAULT_TEXTURE_KEY);
    }
    if (texture == nullptr) log("ParticleSmoke: the built-in smoke texture could not be made");
    return texture;
}

}  // namespace engine
