#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/Configuration.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/render/BatchCommand.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GLExtensions.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GroupCommand.h"
#include "engine/render/MeshCommand.h"
#include "engine/render/Occlusion.h"
#include "engine/render/QuadBuffers.h"
#include "engine/render/QuadCommand.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {
constexpr std::size_t kBatchReserve = 64;
constexpr GLsizeiptr kVertexBufferBytes = sizeof(Quad) * Renderer::QUAD_CAPACITY;
constexpr GLsizeiptr kIndexBufferBytes = sizeof(GLushort) * Renderer::INDEX_CAPACITY;
constexpr GLsizei kVertexStride = sizeof(QuadVertex);
}  // namespace

// ------------------------------------------------------------ RenderQueue

void RenderQueue::push(RenderCommand* command) {
    ++_counts[static_cast<std::size_t>(command->getType())];
    const float z = command->getGlobalZOrder();
    if (z < 0) {
        _negative.push_back(command);
    } else if (z > 0) {
        _positive.push_back(command);
    } else {
        _zero.push_back(command);
    }
}

void RenderQueue::sort() {
    auto byZ = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalZOrder() < b->getGlobalZOrder();
    };
    std::sort(_negative.begin(), _negative.end(), byZ);
    std::sort(_positive.begin(), _positive.end(), byZ);
}

void RenderQueue::clear() {
    _negative.clear();
    _zero.clear();
    _positive.clear();
    std::fill(std::begin(_counts), std::end(_counts), 0);
}

// --------------------------------------------------------------- Renderer

Renderer::Renderer() : _quads(QUAD_CAPACITY), _indices(INDEX_CAPACITY) {
    _groupCommandManager = RefPtr<GroupCommandManager>::adopt(new GroupCommandManager(this));
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _batchedCommands.reserve(kBatchReserve);
    const char* ownFilter = std::getenv("ENGINE_FILTER_ON_PIXELS");
    _samplesNearestOnPixels = ownFilter == nullptr || std::strcmp(ownFilter, "1") != 0;
    // On unless asked not to (bench/data/2026-12-17-frames.md, night).
    const char* keepBackdrop = std::getenv("ENGINE_KEEP_BACKDROP");
    _keepsBackdrop = keepBackdrop == nullptr || std::strcmp(keepBackdrop, "0") != 0;
}

Renderer::~Renderer() {
    _renderGroups.clear();
    // Group commands that outlive the renderer keep the manager; it must no
    // longer reach back here.
    _groupCommandManager->detachRenderer();
    _groupCommandManager.reset();

    if (_glViewAssigned) {
        glDeleteBuffers(2, _buffersVBO);
        if (_useVAO) {
            glext::deleteVertexArrays(1, &_quadVAO);
            GLStateCache::bindVAO(0);
        }
    }
}

void Renderer::initGLView() {
    // A kept picture's texture belonged to the context before, if any.
    _backdrop.dropTexture();
    fillQuadIndices();
    setupBuffers();
    _glViewAssigned = true;
}

void Renderer::fillQuadIndices() { QuadBuffers::fillIndices(_indices.data(), QUAD_CAPACITY); }

void Renderer::setupBuffers() {
    // The buffers are drawn the way they were built, whatever the
    // configuration says later.
    _useVAO = Configuration::getInstance()->supportsShareableVAO();
    if (_useVAO) {
        setupBuffersWithVAO();
    } else {
        glGenBuffers(2, _buffersVBO);
        setupBuffersWithoutVAO();
    }
}

void Renderer::setVertexLayout() {
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(QuadVertex, position)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(QuadVertex, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const GLvoid*>(offsetof(QuadVertex, texCoord)));
}

void Renderer::setupBuffersWithVAO() {
    glext::genVertexArrays(1, &_quadVAO);
    GLStateCache::bindVAO(_quadVAO);

    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, kVertexBufferBytes, _quads.data(), GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexLayout();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndexBufferBytes, _indices.data(), GL_STATIC_DRAW);

    GLStateCache::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupBuffersWithoutVAO() {
    GLStateCache::bindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, kVertexBufferBytes, _quads.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndexBufferBytes, _indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::addCommand(RenderCommand* command) {
    _describedQuads.clear();
    _renderGroups[_commandGroupStack.back()].push(command);
}

void Renderer::pushGroup(int renderQueueId) { _commandGroupStack.push_back(renderQueueId); }

void Renderer::popGroup() {
    if (_commandGroupStack.size() > 1) _commandGroupStack.pop_back();
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render(bool keepQueues) {
    if (_glViewAssigned) {
        _drawnBatches = 0;
        _drawnVertices = 0;
        if (_measuresFill) {
            const Director* director = Director::peekInstance();
            const Rect window(Vec2::ZERO, director ? director->getWinSize() : Size::ZERO);
            _fillMeter.setWindow(window);
            if (_drawsPart) _fillMeter.setDrawnPart(_drawnPart);
            _fillMeter.reset();
            if (_clearNoted) _fillMeter.addClear();
            _fillMeter.addArea(_fillAhead);
        }
        sortQueues();
        if (!_hiddenFound) findHiddenDraws();
        visitRenderQueue(0);
        flush();
    }
    if (keepQueues) {
        _clearNoted = false;
        return;
    }
    clean();
}

void Renderer::sortQueues() {
    // Once a frame: equal z-orders are in no guaranteed order, so a second
    // sort could draw in another order than the one described.
    if (_queuesSorted) return;
    for (RenderQueue& queue : _renderGroups) queue.sort();
    _queuesSorted = true;
}

void Renderer::describe(FrameSignature& signature) {
    sortQueues();
    signature.add(_drawsInParts);
    // The root queue command by command: each command's own digest and
    // area, so that a frame can be drawn only where its commands changed.
    _commandPrints.clear();
    const RenderQueue& root = _renderGroups[0];
    _worldQuadCount = 0;
    _materialPrint.valid = false;
    _describedQuads.assign(root.size(), DescribedQuads{});
    signature.add(0);
    signature.add(root.size());
    for (std::size_t i = 0; i < root.size(); ++i) {
        RenderCommand* command = root.at(i);
        if (command == nullptr) continue;
        // Filled in place: a print built aside and copied in was read back
        // whole over the separate stores of its parts, which the processor
        // waits on, once for every sprite of every frame.
        CommandPrint& print = _commandPrints.emplace_back();
        signature.beginPart();
        if (command->getType() == RenderCommand::Type::QUAD) {
            print.wholeWindow = !describeRootQuads(static_cast<QuadCommand*>(command), i, signature, print.area);
            print.digest = signature.endPart();
        } else {
            describeCommand(command, signature);
            print.digest = signature.endPart();
            print.wholeWindow = !areaOf(command, signature, print.area);
        }
        // Nothing after an undescribed command changes the verdict.
        if (signature.isUndescribed()) return;
    }
}

bool Renderer::describeRootQuads(QuadCommand* command, std::size_t rootIndex, FrameSignature& signature, Rect& area) {
    GLProgramState* state = command->getGLProgramState();
    // A program that reads the model-view places the quads once more: such
    // a command is described and bounded as any other queue's.
    if (placesByModelView(state != nullptr ? state->getGLProgram() : nullptr)) {
        command->describe(signature);
        return areaOf(command, signature, area);
    }
    // Otherwise what it draws is its quads in world space, as the batch
    // receives them: those are signed (the model-view is in them), bounded
    // and kept for render() to copy.
    command->describeCommon(signature);
    addMaterialPrint(command, signature);
    const Quad* quads = command->getQuads();
    const std::size_t count =
        quads != nullptr ? static_cast<std::size_t>(std::max<ssize_t>(command->getQuadCount(), 0)) : 0;
    signature.add(count);
    if (count == 0) {
        area = Rect();
        return true;
    }
    const std::size_t begin = _worldQuadCount;
    // The store only grows: filled anew each frame, never cleared first.
    if (_worldQuads.size() < begin + count) _worldQuads.resize(std::max(begin + count, _worldQuads.size() * 2));
    _worldQuadCount = begin + count;
    Quad* world = &_worldQuads[begin];
    const bool bounded = transformQuadsToWorld(quads, world, static_cast<int>(count), command->getModelView(), area);
    signature.addBytes(world, sizeof(Quad) * count);
    if (rootIndex < _describedQuads.size()) _describedQuads[rootIndex] = {begin, quads, command->getQuadCount()};
    return bounded;
}

void Renderer::addMaterialPrint(const QuadCommand* command, FrameSignature& signature) {
    MaterialPrint& print = _materialPrint;
    GLProgramState* state = command->getGLProgramState();
    if (!print.valid || print.texture != command->getTexture() || print.blend != command->getBlendType() ||
        print.state != state || print.untinted != command->isUntinted()) {
        if (!_materialSignature) _materialSignature = std::make_unique<FrameSignature>();
        FrameSignature& material = *_materialSignature;
        material.reset();
        material.beginPart();
        material.addTexture(command->getTexture());
        material.add(command->getBlendType());
        material.addProgramState(state);
        material.add(command->isUntinted());
        print = {true,
                 command->getTexture(),
                 command->getBlendType(),
                 state,
                 command->isUntinted(),
                 material.isUndescribed(),
                 material.endPart()};
    }
    if (print.undescribed) signature.setUndescribed();
    signature.add(print.digest);
}

std::size_t Renderer::describedWorldQuads(const QuadCommand* command, std::size_t rootIndex) const {
    if (rootIndex >= _describedQuads.size()) return SIZE_MAX;
    const DescribedQuads& described = _describedQuads[rootIndex];
    if (described.begin == SIZE_MAX || described.quads != command->getQuads() ||
        described.count != command->getQuadCount()) {
        return SIZE_MAX;
    }
    return described.begin;
}

bool Renderer::areaOf(const RenderCommand* command, const FrameSignature& signature, Rect& area) {
    switch (command->getType()) {
        case RenderCommand::Type::QUAD: {
            const auto* quads = static_cast<const QuadCommand*>(command);
            const std::size_t count = quads->getQuads() != nullptr
                                          ? static_cast<std::size_t>(std::max<ssize_t>(quads->getQuadCount(), 0))
                                          : 0;
            // The renderer hands the program its quads in world space and
            // the command's model-view besides; an untinted run may be
            // drawn by the texel-only program, which places them as given.
            const GLProgramState* state = quads->getGLProgramState();
            const Mat4& modelView = quads->getModelView();
            // Most programs take the quads as the renderer gives them
            // (placement() is the identity): no product with it for every
            // sprite of every frame.
            if (!placesByModelView(state != nullptr ? state->getGLProgram() : nullptr)) {
                return quadBounds(quads->getQuads(), count, modelView, area);
            }
            if (!quadBounds(quads->getQuads(), count, modelView * modelView, area)) return false;
            Rect asGiven;
            if (!quads->isUntinted() || modelView == Mat4::IDENTITY) return true;
            if (!quadBounds(quads->getQuads(), count, modelView, asGiven)) return false;
            const float minX = std::min(area.getMinX(), asGiven.getMinX());
            const float minY = std::min(area.getMinY(), asGiven.getMinY());
            area = Rect(minX, minY, std::max(area.getMaxX(), asGiven.getMaxX()) - minX,
                        std::max(area.getMaxY(), asGiven.getMaxY()) - minY);
            return true;
        }
        case RenderCommand::Type::BATCH: return static_cast<const BatchCommand*>(command)->bounds(area);
        case RenderCommand::Type::CUSTOM:
            // A command that only draws has an area; one that described
            // where it draws has that. Any other may start a clip or a
            // stencil step for what follows.
            if (!command->hasDrawnArea()) return signature.partArea(area);
            area = command->getDrawnArea();
            return true;
        case RenderCommand::Type::GROUP:
        case RenderCommand::Type::MESH:
        default: return false;
    }
}

void Renderer::describeRenderQueue(int renderQueueId, FrameSignature& signature) {
    if (renderQueueId < 0 || static_cast<std::size_t>(renderQueueId) >= _renderGroups.size()) return;
    const RenderQueue& queue = _renderGroups[static_cast<std::size_t>(renderQueueId)];
    signature.add(renderQueueId);
    signature.add(queue.size());
    for (std::size_t i = 0; i < queue.size(); ++i) {
        RenderCommand* command = queue.at(i);
        if (command == nullptr) continue;
        describeCommand(command, signature);
        // Nothing after an undescribed command changes the verdict.
        if (signature.isUndescribed()) return;
    }
}

void Renderer::describeCommand(RenderCommand* command, FrameSignature& signature) {
    switch (command->getType()) {
        case RenderCommand::Type::QUAD: static_cast<QuadCommand*>(command)->describe(signature); break;
        case RenderCommand::Type::BATCH: static_cast<BatchCommand*>(command)->describe(signature); break;
        case RenderCommand::Type::CUSTOM: {
            auto* custom = static_cast<CustomCommand*>(command);
            custom->describeCommon(signature);
            signature.add(custom->flatColour);
            signature.add(static_cast<bool>(custom->drawParts));
            signature.add(static_cast<bool>(custom->drawStackedParts));
            if (custom->describe) {
                custom->describe(signature);
            } else {
                signature.setUndescribed();
            }
            break;
        }
        case RenderCommand::Type::GROUP:
            command->describeCommon(signature);
            describeRenderQueue(static_cast<GroupCommand*>(command)->getRenderQueueId(), signature);
            break;
        case RenderCommand::Type::MESH:
        default: signature.setUndescribed(); break;
    }
}

void RenderCommand::describeCommon(FrameSignature& signature) const {
    signature.add(_type);
    signature.add(_globalOrder);
    signature.add(_opaque);
    signature.add(_windowChecked);
    signature.add(_hasDrawnArea);
    if (_hasDrawnArea) signature.add(_drawnArea);
}

bool Renderer::coversWindow() {
    if (!_glViewAssigned) return false;
    sortQueues();
    if (!_hiddenFound) findHiddenDraws();
    return _windowCovered;
}

bool Renderer::leavesOutDraws() {
    if (!_glViewAssigned) return false;
    sortQueues();
    if (!_hiddenFound) findHiddenDraws();
    return !_visibleParts.empty() || std::any_of(_hidden.begin(), _hidden.end(), [](char hidden) { return hidden; });
}

bool Renderer::stacksShades() {
    if (!leavesOutDraws()) return false;
    if (_drawingBackdrop && _backdrop.holdsStackedShades()) return true;
    return std::any_of(_visibleParts.begin(), _visibleParts.end(),
                       [](const VisiblePart& part) { return part.stacked; });
}

void Renderer::findHiddenDraws() {
    _hidden.clear();
    _visibleParts.clear();
    _quadsInParts = false;
    _windowCovered = false;
    _hiddenFound = true;
    _drawingBackdrop = false;
    _copyingBefore = 0;
    // The window in world space is the design size at depth 0 under the
    // director's own projections; a custom one may show anything.
    const Director* director = Director::peekInstance();
    if (director == nullptr || director->getProjection() == Director::PROJECTION_CUSTOM) return;
    const Size window = director->getWinSize();
    if (!(window.width > 0.0f && window.height > 0.0f)) return;
    const Rect windowRect(Vec2::ZERO, window);
    decideBackdrop(windowRect);
    const RenderQueue& root = _renderGroups[0];
    // A frame split at a kept picture's draws (drawn from it, or copied
    // into it) finds its hidden draws on each side of the split as though
    // each were the whole frame, where that shows the very same pixels.
    const std::size_t split = _leavesOutDraws ? std::max(_backdropHeld, _backdropCopiedAfter) : 0;
    findHiddenCommands(root, windowRect, &_hidden, _drawsInParts ? &_visibleParts : nullptr, &_windowCovered);
    if (_drawsInParts) stackFlatShades(root, windowRect, &_hidden, &_visibleParts);
    // Two shades drawn stacked as one round otherwise than drawn apart: a
    // frame split where that happens above the split would show other
    // pixels than the same frame unsplit, so it is not split (nor is any
    // frame of that verdict).
    if (split > 0 && std::any_of(_visibleParts.begin(), _visibleParts.end(),
                                 [split](const VisiblePart& part) { return part.stacked && part.command >= split; })) {
        _backdropHeld = 0;
        _backdropCopiedAfter = 0;
    } else if (split > 0 && !splitAt(split, windowRect)) {
        _backdropHeld = 0;
        _backdropCopiedAfter = 0;
    }
    if (!_leavesOutDraws) {
        // Every draw whole; whether one paints the whole window stays.
        _hidden.clear();
        _visibleParts.clear();
    }
    _quadsInParts = std::any_of(_visibleParts.begin(), _visibleParts.end(), [&root](const VisiblePart& part) {
        const RenderCommand* command = part.command < root.size() ? root.at(part.command) : nullptr;
        return command != nullptr && command->getType() == RenderCommand::Type::QUAD;
    });
}

bool Renderer::splitAt(std::size_t split, const Rect& window) {
    const RenderQueue& root = _renderGroups[0];
    _unsplitHidden.swap(_hidden);
    _unsplitParts.swap(_visibleParts);
    _visibleParts.clear();
    _hidden.assign(root.size(), 0);
    findHiddenWithin(0, split, window);
    // A draw above the split that hides one below it wholly (a scene
    // coming in over the one going out) leaves less to draw than the
    // picture that would stand for it: such a frame is drawn unsplit.
    // (Cut round a small cover, a draw below still costs about its
    // share of the picture.)
    const auto below = [split](const VisiblePart& part) { return part.command < split; };
    const bool same =
        std::equal(_hidden.begin(), _hidden.begin() + static_cast<std::ptrdiff_t>(split), _unsplitHidden.begin());
    if (!same) {
        _hidden.swap(_unsplitHidden);
        _visibleParts.swap(_unsplitParts);
        return false;
    }
    if (_backdropHeld > 0) {
        std::fill_n(_hidden.begin(), split, 1);
        std::erase_if(_visibleParts, below);
        _drawingBackdrop = true;
    } else {
        _copyingBefore = split;
    }
    findHiddenWithin(split, root.size(), window);
    // The picture, or the draws it is copied from, paint every pixel.
    _windowCovered = true;
    return true;
}

bool Renderer::findHiddenWithin(std::size_t from, std::size_t to, const Rect& window) {
    const RenderQueue& root = _renderGroups[0];
    _partQueue.clear();
    for (std::size_t i = from; i < to; ++i) _partQueue.push(root.at(i));
    bool covered = false;
    findHiddenCommands(_partQueue, window, &_partHidden, _drawsInParts ? &_partParts : nullptr, &covered);
    if (_drawsInParts) stackFlatShades(_partQueue, window, &_partHidden, &_partParts);
    if (_hidden.size() >= to)
        std::copy(_partHidden.begin(), _partHidden.end(), _hidden.begin() + static_cast<std::ptrdiff_t>(from));
    if (_drawsInParts) {
        for (VisiblePart part : _partParts) {
            part.command += from;
            _visibleParts.push_back(part);
        }
        _partParts.clear();
    }
    return covered;
}

void Renderer::decideBackdrop(const Rect& window) {
    if (_backdropDecided) return;
    _backdropDecided = true;
    _backdropHeld = 0;
    _backdropCopiedAfter = 0;
    const RenderQueue& root = _renderGroups[0];
    const std::size_t size = root.size();
    // Only a frame described whole, command by command, knows its draws.
    if (!_keepsBackdrop || !_framePlaced || _commandPrints.size() != size) return;
    if (GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE) == nullptr) return;
    // What the frame draws: its part, or the window.
    const PixelBox& drawn = _drawsPart ? _drawnPixels : _framePlace.window;
    const Rect& drawnWorld = _drawsPart ? _drawnPart : window;
    _backdropHeld = _backdrop.heldFor(_framePlace, _commandPrints, drawn);
    if (_backdropHeld > 0 || !_backdropMayCopy) return;
    // The draws this frame begins with as the last did, when something
    // above them changed: two at least (a copy drawn back is one opaque
    // layer), plain draws at depth 0 that paint the whole window. Copied
    // where the frame draws anyway (its part, or the whole window), right
    // after those draws: a frame drawn whole only to copy would cost what
    // its part saves.
    const std::size_t same = sameAsLast();
    if (same < 2 || same >= size || !plainDrawsOnPlane(root, same)) return;
    _hidden.assign(size, 0);
    const bool covered = findHiddenWithin(0, same, window);
    // What those draws fill where the frame draws, by their rectangles: a
    // picture drawn back costs one layer there, so it pays only for draws
    // that fill half a layer more than that.
    const auto areaWithin = [&drawnWorld](const Rect& area) {
        const float width =
            std::min(area.getMaxX(), drawnWorld.getMaxX()) - std::max(area.getMinX(), drawnWorld.getMinX());
        const float height =
            std::min(area.getMaxY(), drawnWorld.getMaxY()) - std::max(area.getMinY(), drawnWorld.getMinY());
        return std::max(width, 0.0f) * std::max(height, 0.0f);
    };
    float fill = 0.0f;
    for (std::size_t i = 0; i < same; ++i) {
        if (_hidden[i]) continue;
        fill += areaWithin(_commandPrints[i].wholeWindow ? window : _commandPrints[i].area);
    }
    _hidden.clear();
    _visibleParts.clear();
    if (covered && fill >= 1.5f * areaWithin(window)) _backdropCopiedAfter = same;
}

void Renderer::setDrawnPart(const Rect& part, const PixelBox& pixels) {
    _drawnPart = part;
    _drawnPixels = pixels;
    _drawsPart = true;
    // Only the kept picture depends on the part.
    if (_keepsBackdrop) {
        _hiddenFound = false;
        _backdropDecided = false;
    }
}

void Renderer::drawWholeWindow() {
    // The frame's own drawing was the part: what it drew from a kept
    // picture is what the frame did.
    if (_drawsPart && !_redrawnWhole) {
        _redrawnWhole = true;
        _backdropDrawsLastFrame = _backdropDecided && _drawingBackdrop ? _backdropHeld : 0;
    }
    _drawsPart = false;
    _backdropMayCopy = false;
    if (_keepsBackdrop) {
        _hiddenFound = false;
        _backdropDecided = false;
    }
}

std::size_t Renderer::sameAsLast() const {
    std::size_t same = 0;
    while (same < _commandPrints.size() && same < _lastDigests.size() &&
           _commandPrints[same].digest == _lastDigests[same]) {
        ++same;
    }
    return same;
}

void Renderer::setKeepsBackdrop(bool keep) {
    _keepsBackdrop = keep;
    if (!keep) _backdrop.forget();
}

void Renderer::drawBackdrop() {
    flush();
    _batchInWorld = SIZE_MAX;  // the one quad below is written to the batch's own buffer
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    const Director* director = Director::peekInstance();
    if (program == nullptr || director == nullptr) return;
    // The window in world space, each corner's texel the surface pixel the
    // projection puts it on (an off-screen surface may be drawn upside
    // down, so that it reads back top row first).
    const Size window = director->getWinSize();
    const Mat4& projection = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    const PixelBox& box = _framePlace.window;
    const auto width = static_cast<float>(_framePlace.surfaceWidth);
    const auto height = static_cast<float>(_framePlace.surfaceHeight);
    const auto texel = [&](float x, float y) {
        const Vec4 clip = projection * Vec4(x, y, 0.0f, 1.0f);
        const float pixelX =
            static_cast<float>(box.x) + (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(box.width);
        const float pixelY =
            static_cast<float>(box.y) + (clip.y / clip.w + 1.0f) * 0.5f * static_cast<float>(box.height);
        return TexCoord{pixelX / width, pixelY / height};
    };
    const Color4B white(255, 255, 255, 255);
    Quad& quad = _quads[0];
    quad.bl = {Vec3(0.0f, 0.0f, 0.0f), white, texel(0.0f, 0.0f)};
    quad.br = {Vec3(window.width, 0.0f, 0.0f), white, texel(window.width, 0.0f)};
    quad.tl = {Vec3(0.0f, window.height, 0.0f), white, texel(0.0f, window.height)};
    quad.tr = {Vec3(window.width, window.height, 0.0f), white, texel(window.width, window.height)};
    _numberQuads = 1;
    uploadQuads();
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    GLStateCache::bindTexture2D(_backdrop.texture());
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    drawPending(0, 1);
    if (_measuresFill) _fillMeter.addQuad(quad.bl.position, quad.br.position, quad.tr.position, quad.tl.position);
    if (_useVAO) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _numberQuads = 0;
    // The next quad command sets its own program and texture again.
    _lastMaterialId = 0;
}

void Renderer::captureBackdrop() {
    flush();
    // Only the pixels the frame drew: a frame drawn in part leaves the last
    // frame's pixels round its part (and a whole frame is never drawn
    // under a scissor of its own at its root).
    if (!_drawsPart && glIsEnabled(GL_SCISSOR_TEST)) return;
    const bool stacked = std::any_of(_visibleParts.begin(), _visibleParts.end(), [this](const VisiblePart& part) {
        return part.stacked && part.command < _copyingBefore;
    });
    _backdrop.capture(_framePlace, _commandPrints, _copyingBefore, stacked,
                      _drawsPart ? _drawnPixels : _framePlace.window);
}

void Renderer::clean() {
    // What the next frame compares its first draws with: this frame's, when
    // it was described and placed (a frame emptied twice, or drawn without
    // a description, leaves the last ones: they only decide whether a
    // picture is worth copying, never which picture stands for what).
    if (!_keepsBackdrop) {
        _lastDigests.clear();
    } else if (_framePlaced && _commandPrints.size() == _renderGroups[0].size()) {
        _lastDigests.clear();
        for (const CommandPrint& print : _commandPrints) _lastDigests.push_back(print.digest);
    }
    if (!_redrawnWhole && _backdropDecided) _backdropDrawsLastFrame = _drawingBackdrop ? _backdropHeld : 0;
    _redrawnWhole = false;
    _framePlaced = false;
    _backdropDecided = false;
    _backdropMayCopy = true;
    _backdropHeld = 0;
    _backdropCopiedAfter = 0;
    _drawingBackdrop = false;
    _copyingBefore = 0;
    for (RenderQueue& queue : _renderGroups) queue.clear();
    _describedQuads.clear();
    _batchedCommands.clear();
    _numberQuads = 0;
    _batchInWorld = SIZE_MAX;
    _lastMaterialId = 0;
    _lastBatchedMeshCommand = nullptr;
    _queuesSorted = false;
    _hiddenFound = false;
    _windowCovered = false;
    _clearNoted = false;
    _fillAhead = 0.0;
    _drawsPart = false;
}

void Renderer::visitRenderQueue(int renderQueueId) {
    if (renderQueueId < 0 || static_cast<std::size_t>(renderQueueId) >= _renderGroups.size()) return;

    // Indexed, and the queue looked up each time: a command run here may
    // create render queues.
    const std::size_t size = _renderGroups[static_cast<std::size_t>(renderQueueId)].size();
    if (renderQueueId == 0 && _drawingBackdrop) drawBackdrop();
    for (std::size_t i = 0; i < size; ++i) {
        if (renderQueueId == 0 && i == _copyingBefore && i > 0) captureBackdrop();
        RenderCommand* command = _renderGroups[static_cast<std::size_t>(renderQueueId)].at(i);
        if (command == nullptr) continue;
        if (renderQueueId == 0 && i < _hidden.size() && _hidden[i]) continue;
        switch (command->getType()) {
            case RenderCommand::Type::QUAD:
                endMeshBatch();
                addQuadsInView(static_cast<QuadCommand*>(command), renderQueueId == 0 ? i : SIZE_MAX);
                break;
            case RenderCommand::Type::CUSTOM:
                flush();
                executeCustom(static_cast<CustomCommand*>(command), renderQueueId == 0 ? i : SIZE_MAX);
                break;
            case RenderCommand::Type::BATCH:
                flush();
                static_cast<BatchCommand*>(command)->execute();
                break;
            case RenderCommand::Type::GROUP:
                flush();
                visitRenderQueue(static_cast<GroupCommand*>(command)->getRenderQueueId());
                break;
            case RenderCommand::Type::MESH: {
                drawBatchedQuads();
                _lastMaterialId = 0;
                auto* mesh = static_cast<MeshCommand*>(command);
                if (_lastBatchedMeshCommand && _lastBatchedMeshCommand->getMaterialId() == mesh->getMaterialId()) {
                    mesh->batchDraw();
                } else {
                    if (_lastBatchedMeshCommand) _lastBatchedMeshCommand->postBatchDraw();
                    mesh->preBatchDraw();
                    mesh->batchDraw();
                    _lastBatchedMeshCommand = mesh;
                }
                break;
            }
            default: break;
        }
    }
}

void Renderer::executeCustom(CustomCommand* command, std::size_t rootIndex) {
    _partsOfOne.clear();
    _stackedOfOne.clear();
    for (const VisiblePart& part : _visibleParts) {
        if (part.command != rootIndex) continue;
        if (part.stacked) {
            _stackedOfOne.push_back(&part);
        } else {
            _partsOfOne.push_back(part.area);
        }
    }
    if (!_stackedOfOne.empty() && command->drawStackedParts) {
        if (!_partsOfOne.empty() && command->drawParts) command->drawParts(_partsOfOne.data(), _partsOfOne.size());
        // One draw for each layer stacked on, with its colour.
        while (!_stackedOfOne.empty()) {
            const Color4F under = _stackedOfOne.front()->under;
            _stackedPartsOfOne.clear();
            std::erase_if(_stackedOfOne, [&](const VisiblePart* part) {
                if (!(part->under == under)) return false;
                _stackedPartsOfOne.push_back(part->area);
                return true;
            });
            command->drawStackedParts(_stackedPartsOfOne.data(), _stackedPartsOfOne.size(), under);
        }
    } else if (_partsOfOne.empty() || !command->drawParts) {
        command->execute();
    } else {
        command->drawParts(_partsOfOne.data(), _partsOfOne.size());
    }
}

void Renderer::addQuadsInView(QuadCommand* command, std::size_t rootIndex) {
    _partsOfOne.clear();
    if (_quadsInParts && rootIndex != SIZE_MAX) {
        for (const VisiblePart& part : _visibleParts) {
            if (part.command == rootIndex) _partsOfOne.push_back(part.area);
        }
    }
    const std::size_t world = describedWorldQuads(command, rootIndex);
    if (_partsOfOne.empty()) {
        addQuads(command, world);
        return;
    }
    // Drawn on its own: the boxes apply to its quads alone.
    flush();
    _scissorParts.swap(_partsOfOne);
    addQuads(command, world);
    drawBatchedQuads();
    _scissorParts.swap(_partsOfOne);
    _scissorParts.clear();
}

void Renderer::addQuads(QuadCommand* command, std::size_t worldBegin) {
    const Quad* source = command->getQuads();
    int remaining = source ? static_cast<int>(std::max<ssize_t>(command->getQuadCount(), 0)) : 0;
    if (_numberQuads + remaining > QUAD_CAPACITY) drawBatchedQuads();

    // A command larger than the whole buffer goes in buffer-sized parts;
    // the parts after the first continue its material without setting it
    // again.
    int offset = 0;
    while (true) {
        const int count = std::min(remaining, QUAD_CAPACITY - _numberQuads);
        _batchedCommands.push_back({command, count});
        const std::size_t from = worldBegin != SIZE_MAX ? worldBegin + static_cast<std::size_t>(offset) : SIZE_MAX;
        const bool continuesRun =
            from != SIZE_MAX && (_numberQuads == 0 || (_batchInWorld != SIZE_MAX &&
                                                       _batchInWorld + static_cast<std::size_t>(_numberQuads) == from));
        if (continuesRun) {
            if (_numberQuads == 0) _batchInWorld = from;
        } else {
            // The run ends: what it holds so far goes to the batch buffer.
            if (_batchInWorld != SIZE_MAX) {
                std::memcpy(_quads.data(), &_worldQuads[_batchInWorld],
                            sizeof(Quad) * static_cast<std::size_t>(_numberQuads));
                _batchInWorld = SIZE_MAX;
            }
            Quad* destination = &_quads[static_cast<std::size_t>(_numberQuads)];
            if (from != SIZE_MAX) {
                std::memcpy(destination, &_worldQuads[from], sizeof(Quad) * static_cast<std::size_t>(count));
            } else {
                transformQuadsToWorld(source + offset, destination, count, command->getModelView());
            }
        }
        if (_measuresFill) {
            const Quad* batch = batchQuads();
            for (int i = 0; i < count; ++i) {
                const Quad& quad = batch[_numberQuads + i];
                if (_scissorParts.empty()) {
                    _fillMeter.addQuad(quad.bl.position, quad.br.position, quad.tr.position, quad.tl.position);
                } else {
                    for (const Rect& part : _scissorParts) {
                        _fillMeter.addQuadWithin(quad.bl.position, quad.br.position, quad.tr.position, quad.tl.position,
                                                 part);
                    }
                }
            }
        }
        _numberQuads += count;
        offset += count;
        remaining -= count;
        if (remaining == 0) break;
        drawBatchedQuads();
    }
}

namespace {
// Four floats worked on at once (the compiler's generic vectors: SSE on
// x86-64, plain code elsewhere). Each lane is computed with the same
// operations in the same order as its scalar form, so the result is the
// same bits.
using Lanes = float __attribute__((vector_size(16)));

// The model-view times (x, y, z, 1), the same arithmetic term for term as
// Mat4::transformPoint: x * m[0] + y * m[4] + z * m[8] + m[12], one row a
// lane. The colour and texture coordinates are copied as they are.
inline Lanes worldOf(const Lanes columns[4], const QuadVertex& in) {
    return in.position.x * columns[0] + in.position.y * columns[1] + in.position.z * columns[2] + columns[3];
}

inline Lanes toWorld(const Lanes columns[4], const QuadVertex& in, QuadVertex& out) {
    const Lanes world = worldOf(columns, in);
    out.position.x = world[0];
    out.position.y = world[1];
    out.position.z = world[2];
    out.color = in.color;
    out.texCoord = in.texCoord;
    return world;
}
}  // namespace

bool Renderer::transformQuadsToWorld(const Quad* source, Quad* destination, int count, const Mat4& modelView,
                                     Rect& bounds) {
    if (count <= 0) {
        bounds = Rect();
        return true;
    }
    // The box of the vertices is taken as they are written, lane by lane
    // (x, y, z and the unused fourth), each lane as std::min and std::max
    // take it: the bounds the written quads give, without a second pass
    // over every vertex of every sprite of every frame.
    Lanes columns[4];
    std::memcpy(columns, modelView.m, sizeof(columns));
    Lanes low = worldOf(columns, source[0].tl);
    Lanes high = low;
    const auto widen = [&low, &high](const Lanes& world) {
        low = world < low ? world : low;
        high = high < world ? world : high;
    };
    for (int i = 0; i < count; ++i) {
        const Quad& in = source[i];
        Quad& out = destination[i];
        widen(toWorld(columns, in.tl, out.tl));
        widen(toWorld(columns, in.bl, out.bl));
        widen(toWorld(columns, in.tr, out.tr));
        widen(toWorld(columns, in.br, out.br));
    }
    return flatBoxBounds(Vec3(low[0], low[1], low[2]), Vec3(high[0], high[1], high[2]), bounds);
}

void Renderer::transformQuadsToWorld(const Quad* source, Quad* destination, int count, const Mat4& modelView) {
    // One pass: each quad is read from the node and written to the buffer
    // once, already in world space.
    Lanes columns[4];
    std::memcpy(columns, modelView.m, sizeof(columns));
    for (int i = 0; i < count; ++i) {
        const Quad& in = source[i];
        Quad& out = destination[i];
        toWorld(columns, in.tl, out.tl);
        toWorld(columns, in.bl, out.bl);
        toWorld(columns, in.tr, out.tr);
        toWorld(columns, in.br, out.br);
    }
}

void Renderer::endMeshBatch() {
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::flush() {
    drawBatchedQuads();
    _lastMaterialId = 0;
    endMeshBatch();
}

void Renderer::uploadQuads() {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(Quad)) * _numberQuads;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    if (_useVAO) {
        // A fresh store each time, so GL need not wait for draws that still
        // read the old one, given the quads in the same call: an empty store
        // filled through a mapping costs a software driver a clear of the
        // store and a second copy of the quads.
        glBufferData(GL_ARRAY_BUFFER, bytes, batchQuads(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GLStateCache::bindVAO(_quadVAO);
    } else {
        glBufferData(GL_ARRAY_BUFFER, bytes, batchQuads(), GL_DYNAMIC_DRAW);
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    }
}

void Renderer::drawPending(int start, int count) {
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const GLvoid*>(static_cast<std::uintptr_t>(start) * 6 * sizeof(GLushort)));
    _drawnBatches += 1;
    _drawnVertices += count * 6;
}

namespace {
constexpr float kOnGrid = 1.0f / 512.0f;

bool onGrid(float value) { return std::fabs(value - std::round(value)) <= kOnGrid; }

// A step along one edge of a quad, in pixels or in texels: along one axis
// only, and how far.
bool alongOneAxis(float dx, float dy, float& length) {
    if (std::fabs(dx) <= kOnGrid) {
        length = std::fabs(dy);
        return true;
    }
    if (std::fabs(dy) <= kOnGrid) {
        length = std::fabs(dx);
        return true;
    }
    return false;
}

// Where the window's pixels lie, as the projection and the viewport put
// the world (the director's projection may look at the plane from a
// camera: the division by w is part of it).
struct PixelMapping {
    Mat4 projection;
    float halfWidth, halfHeight, left, bottom;

    bool toPixel(const Vec3& world, Vec2& pixel) const {
        const float* m = projection.m;
        const float x = world.x * m[0] + world.y * m[4] + world.z * m[8] + m[12];
        const float y = world.x * m[1] + world.y * m[5] + world.z * m[9] + m[13];
        const float w = world.x * m[3] + world.y * m[7] + world.z * m[11] + m[15];
        if (!(w > 0)) return false;
        pixel = Vec2((x / w + 1) * halfWidth + left, (y / w + 1) * halfHeight + bottom);
        return true;
    }
};

bool pixelMapping(PixelMapping& mapping) {
    const Director* director = Director::peekInstance();
    if (director == nullptr) return false;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    mapping = {director->getMatrix(Director::MATRIX_STACK_PROJECTION), static_cast<float>(viewport[2]) / 2,
               static_cast<float>(viewport[3]) / 2, static_cast<float>(viewport[0]), static_cast<float>(viewport[1])};
    return true;
}

// Whether every quad shows its texels one to a pixel, each texel's centre
// on a pixel's centre (turned by quarter turns or mirrored at most): there
// a nearest texel is exactly what filtering between texels gives, for a
// quarter of the driver's reads.
bool texelsOnPixels(const Quad* quads, int count, GLuint texture) {
    GLsizei width = 0;
    GLsizei height = 0;
    PixelMapping to{};
    if (count <= 0 || !TextureContents::size(texture, width, height) || !pixelMapping(to)) return false;
    Vec2 corners[4];
    const auto texel = [&](const QuadVertex& vertex) {
        return Vec2(vertex.texCoord.u * static_cast<float>(width), vertex.texCoord.v * static_cast<float>(height));
    };
    for (int i = 0; i < count; ++i) {
        const Quad& quad = quads[i];
        if (!to.toPixel(quad.tl.position, corners[0]) || !to.toPixel(quad.bl.position, corners[1]) ||
            !to.toPixel(quad.tr.position, corners[2]) || !to.toPixel(quad.br.position, corners[3])) {
            return false;
        }
        const Vec2 corner = corners[0];
        const Vec2 texelCorner = texel(quad.tl);
        if (!onGrid(corner.x) || !onGrid(corner.y) || !onGrid(texelCorner.x) || !onGrid(texelCorner.y)) return false;
        const Vec2 across = corners[2] - corner;
        const Vec2 down = corners[1] - corner;
        const Vec2 texelsAcross = texel(quad.tr) - texelCorner;
        const Vec2 texelsDown = texel(quad.bl) - texelCorner;
        // The fourth corner completes the rectangle in both spaces.
        const Vec2 last = corners[3] - corner - across - down;
        const Vec2 lastTexel = texel(quad.br) - texelCorner - texelsAcross - texelsDown;
        if (std::fabs(last.x) + std::fabs(last.y) + std::fabs(lastTexel.x) + std::fabs(lastTexel.y) > kOnGrid) {
            return false;
        }
        float pixelsAcross = 0, pixelsDown = 0, texelLengthAcross = 0, texelLengthDown = 0;
        if (!alongOneAxis(across.x, across.y, pixelsAcross) || !alongOneAxis(down.x, down.y, pixelsDown) ||
            !alongOneAxis(texelsAcross.x, texelsAcross.y, texelLengthAcross) ||
            !alongOneAxis(texelsDown.x, texelsDown.y, texelLengthDown)) {
            return false;
        }
        if (std::fabs(pixelsAcross - texelLengthAcross) > kOnGrid ||
            std::fabs(pixelsDown - texelLengthDown) > kOnGrid) {
            return false;
        }
    }
    return true;
}

// Samples the bound texture's nearest texel while it lives, then puts its
// own filters back. The renderer's own choice for one draw, not a change
// of the texture: the calls go to the driver unwrapped, so the texture's
// contents keep their generation and the frame's signature.
class NearestTexels {
public:
    explicit NearestTexels(bool wanted) {
        if (!wanted) return;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &_min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &_mag);
        _changed = _min != GL_NEAREST || _mag != GL_NEAREST;
        if (!_changed) return;
        (glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        (glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    ~NearestTexels() {
        if (!_changed) return;
        (glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _min);
        (glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _mag);
    }
    NearestTexels(const NearestTexels&) = delete;
    NearestTexels& operator=(const NearestTexels&) = delete;

private:
    GLint _min = GL_NEAREST;
    GLint _mag = GL_NEAREST;
    bool _changed = false;
};
}  // namespace

void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _batchedCommands.empty()) return;

    uploadQuads();

    // A draw whose every command paints opaquely goes with blending off:
    // the pixels are the same, and the rasteriser need not read the target.
    // The decision is per draw, so it also holds for a run that continued
    // from a full buffer without setting its material again; a draw mixing
    // opaque and blended commands keeps its material's blend.
    //
    // Likewise a draw whose every command is untinted (a texel times full
    // white) samples its texture with the program that leaves the product
    // out: the same pixels for fewer instructions a fragment. The material's
    // own program is set again before anything else draws with it.
    const QuadCommand* material = nullptr;
    bool allOpaque = true;
    bool allUntinted = true;
    bool materialProgramReplaced = false;
    int start = 0;
    int pending = 0;
    auto drawRun = [&] {
        if (pending <= 0) return;
        if (allOpaque) {
            GLStateCache::blendFunc(GL_ONE, GL_ZERO);
        } else {
            const BlendFactors blend = material->getBlendType();
            GLStateCache::blendFunc(blend.src, blend.dst);
        }
        if (allUntinted) {
            GLProgramCache* programs = GLProgramCache::getInstance();
            if (GLProgram* texelOnly = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE)) {
                // The quads are in world space already.
                texelOnly->use();
                texelOnly->setUniformsForBuiltins(Mat4::IDENTITY);
                materialProgramReplaced = true;
            }
        }
        {
            const NearestTexels nearest(_samplesNearestOnPixels &&
                                        texelsOnPixels(batchQuads() + start, pending, material->getTexture()));
            const Director* director = _scissorParts.empty() ? nullptr : Director::peekInstance();
            GLViewProtocol* view = director != nullptr ? director->getOpenGLView() : nullptr;
            if (view == nullptr) {
                drawPending(start, pending);
            } else {
                // Only in the queue's leading run of plain draws, before any
                // clip: the scissor goes back to the frame's box or off.
                for (const Rect& part : _scissorParts) {
                    view->setPartScissor(part);
                    drawPending(start, pending);
                }
                view->endPartScissor();
            }
        }
        start += pending;
        pending = 0;
        allOpaque = true;
        allUntinted = true;
    };
    for (const BatchEntry& entry : _batchedCommands) {
        const std::uint32_t id = entry.command->getMaterialId();
        if (id != _lastMaterialId || id == 0) {
            drawRun();
            entry.command->useMaterial();
            materialProgramReplaced = false;
            _lastMaterialId = id;
        }
        // Commands of one non-zero material id share their blend.
        if (pending == 0) material = entry.command;
        allOpaque = allOpaque && entry.command->isOpaque();
        allUntinted = allUntinted && entry.command->isUntinted();
        pending += entry.quadCount;
    }
    drawRun();
    // A run cut by a full buffer continues in the next batch without
    // setting its material again; after a draw without the product it must.
    if (materialProgramReplaced) _lastMaterialId = 0;

    if (_useVAO) {
        GLStateCache::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // The last material id stays: a run cut by a full buffer continues in
    // the next batch without setting its material again.
    _batchedCommands.clear();
    _numberQuads = 0;
    _batchInWorld = SIZE_MAX;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) const {
    const Director* director = Director::peekInstance();
    const Size winSize = director ? director->getWinSize() : Size::ZERO;

    const float hw = size.width / 2;
    const float hh = size.height / 2;
    // The centre, transform × (hw, hh, 0, 1), written out: every standalone
    // sprite that moved asks this each frame.
    const float* m = transform.m;
    const Vec2 center(hw * m[0] + hh * m[4] + 0.0f * m[8] + 1.0f * m[12],
                      hw * m[1] + hh * m[5] + 0.0f * m[9] + 1.0f * m[13]);

    const float extentX = std::max(std::fabs(hw * m[0] + hh * m[4]), std::fabs(hw * m[0] - hh * m[4]));
    const float extentY = std::max(std::fabs(hw * m[1] + hh * m[5]), std::fabs(hw * m[1] - hh * m[5]));

    const float halfW = winSize.width / 2;
    const float halfH = winSize.height / 2;
    return std::fabs(center.x - halfW) - extentX < halfW && std::fabs(center.y - halfH) - extentY < halfH;
}

}  // namespace engine
