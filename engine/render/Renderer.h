#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/RefPtr.h"
#include "engine/render/Backdrop.h"
#include "engine/render/Damage.h"
#include "engine/render/FillMeter.h"
#include "engine/render/GL.h"
#include "engine/render/Occlusion.h"
#include "engine/render/Quad.h"
#include "engine/render/RenderCommand.h"

namespace engine {

class CustomCommand;
class FrameSignature;
class GLProgramState;
class GroupCommandManager;
class MeshCommand;
class QuadCommand;

// The commands of one render queue, filed by the sign of their global
// z-order. The commands belong to the nodes that queued them.
class RenderQueue {
public:
    // Below 0, 0 (and NaN), above 0.
    void push(RenderCommand* command);
    // Negative, then zero, then positive; null past the end. Inline: the
    // renderer's passes over a frame's queue ask for every command.
    RenderCommand* at(std::size_t index) const {
        if (index < _negative.size()) return _negative[index];
        index -= _negative.size();
        if (index < _zero.size()) return _zero[index];
        index -= _zero.size();
        if (index < _positive.size()) return _positive[index];
        return nullptr;
    }
    std::size_t size() const { return _negative.size() + _zero.size() + _positive.size(); }
    // How many of the queued commands are of the type: a pass that looks
    // for one kind can skip a queue without any.
    std::size_t countOf(RenderCommand::Type type) const { return _counts[static_cast<std::size_t>(type)]; }
    // Orders the negative and the positive commands by z-order (equal
    // z-orders in no guaranteed order); the zero commands keep the order
    // in which they came, the order of the scene visit.
    void sort();
    void clear();

private:
    std::vector<RenderCommand*> _negative;
    std::vector<RenderCommand*> _zero;
    std::vector<RenderCommand*> _positive;
    std::size_t _counts[static_cast<std::size_t>(RenderCommand::Type::MESH) + 1] = {};
};

// The engine's only path to the screen. Nodes queue render commands during
// the visit; render() orders them by global z-order, copies consecutive
// quads into one buffer in world space and draws each run of one material
// with one call. The director owns the renderer.
class Renderer {
public:
    // Quads the buffer holds: as many as 16-bit indices can reach (four
    // vertices a quad, the last vertex 65,535), so that one draw takes as
    // many sprites as the index type allows.
    static constexpr int QUAD_CAPACITY = 65536 / 4;
    static constexpr int INDEX_CAPACITY = QUAD_CAPACITY * 6;

    // Makes no GL call.
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the GL buffers (and the vertex array object when the
    // configuration offers them); until then render() draws nothing.
    void initGLView();

    // Files the command in the queue on top of the group stack.
    void addCommand(RenderCommand* command);
    void pushGroup(int renderQueueId);
    // The root queue is never popped.
    void popGroup();
    // A new empty queue; its id. For the group command manager.
    int createRenderQueue();

    // Adds everything the queued commands would draw with, in the order
    // they would draw, to the signature (the queues are put in order for
    // it, once a frame). A command that cannot describe itself leaves the
    // signature undescribed.
    // Each command of the root queue also gets a digest of its own and the
    // world rectangle it can touch (getCommandPrints).
    void describe(FrameSignature& signature);
    // The root queue's commands as the last describe() saw them, in draw
    // order; incomplete when the signature came out undescribed.
    const std::vector<CommandPrint>& getCommandPrints() const { return _commandPrints; }
    // Draws what was queued for the frame, then empties the queues unless
    // asked to keep them, for the same frame to be drawn again.
    void render(bool keepQueues = false);
    // Whether one opaque draw of the queued frame paints every pixel of the
    // window, so that nothing from before the frame can show: the frame
    // need not be cleared first. Decided once a frame, before render().
    bool coversWindow();
    // Empties the queues and the quad batch without drawing.
    void clean();

    // Where the frame lies, given before describe() by the director each
    // frame it describes: a frame described without it, or drawn without
    // being described, keeps no picture of its bottom draws (Backdrop.h).
    void setFramePlace(const FramePlace& place) {
        _framePlace = place;
        _framePlaced = true;
    }
    // Whether frames keep the picture of their bottom draws (the default)
    // or draw every draw each time; ENGINE_KEEP_BACKDROP=0 starts without.
    void setKeepsBackdrop(bool keep);
    // How many draws the kept picture stood for in the last frame drawn
    // (0: none), for tests and statistics.
    std::size_t getBackdropDrawsLastFrame() const { return _backdropDrawsLastFrame; }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager.get(); }

    // Draw calls and indices drawn since the start of the frame. Drawing
    // code outside the quad batch counts itself in.
    int getDrawnBatches() const { return _drawnBatches; }
    int getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(int number) { _drawnBatches += number; }
    void addDrawnVertices(int number) { _drawnVertices += number; }

    // Measuring what each frame covers (off until asked: it costs a little
    // per quad). The meter starts each render() empty; drawing code outside
    // the quad batch reports its quads to it while it measures.
    void setMeasuresFill(bool measure) { _measuresFill = measure; }
    bool measuresFill() const { return _measuresFill; }
    // The frame's colour is cleared before its draws: a fill of the whole
    // window, counted in the frame's fill when it is measured.
    void noteClear() { _clearNoted = true; }
    // The world rectangle the frame draws within, when it draws only a
    // part of the window, and the surface pixels that are (the frame's
    // scissor box): the fill meter counts only what falls in it, and a
    // picture of the frame's bottom draws is copied there only.
    // What the frame leaves out and draws from a kept picture is decided
    // again for the part.
    void setDrawnPart(const Rect& part, const PixelBox& pixels);
    // The queued frame is drawn whole from now on (a check drawing again
    // what it drew in part): what it leaves out and draws from a kept
    // picture is decided again for the whole window, and no picture is
    // copied from it, so that the frames after see what they would have
    // without the check.
    void drawWholeWindow();
    // A fill made for the frame before it draws (into a texture the frame
    // then shows), in the window's area units: counted in the frame's fill
    // each time the queued frame is drawn.
    void addFillAhead(double area) { _fillAhead += area; }
    // Copies count quads, positions moved to world space by the model-view
    // (as the batch buffer receives them).
    static void transformQuadsToWorld(const Quad* source, Quad* destination, int count, const Mat4& modelView);
    // The same, with the world rectangle the copies lie within: false, as
    // worldQuadBounds answers, when one leaves the z 0 plane or is not
    // finite.
    static bool transformQuadsToWorld(const Quad* source, Quad* destination, int count, const Mat4& modelView,
                                      Rect& bounds);
    FillMeter& getFillMeter() { return _fillMeter; }
    const FillMeter& getFillMeter() const { return _fillMeter; }

    // Whether a draw that can draw in parts (a flat colour layer) and that
    // later opaque draws hide in part draws only what they leave in view
    // (the default), or draws whole: the same pixels either way.
    void setDrawsInParts(bool inParts) { _drawsInParts = inParts; }
    // Whether the queued frame leaves any draw out, wholly or in part, as
    // hidden: what a check draws again with every draw whole to compare
    // (setLeavesOutDraws(false); the default is true). Decided once a
    // frame, before render(). stacksShades: whether two shades of it are
    // drawn as one (or a kept picture drawn in their place holds such),
    // two levels of rounding from drawing both at most.
    bool leavesOutDraws();
    bool stacksShades();
    void setLeavesOutDraws(bool leavesOut) {
        _leavesOutDraws = leavesOut;
        _hiddenFound = false;
    }
    // Whether a draw whose every quad lays its texels one to a pixel samples
    // the nearest texel (the default: the same pixels, and a software
    // rasteriser reads a quarter of the texels), or filters as its texture
    // says. ENGINE_FILTER_ON_PIXELS=1 starts with the texture's own filter,
    // to compare the two.
    void setSamplesNearestOnPixels(bool nearest) { _samplesNearestOnPixels = nearest; }

    // Whether a rectangle of the size, placed by the transform, overlaps the
    // director's window.
    bool checkVisibility(const Mat4& transform, const Size& size) const;

    std::size_t getRenderQueueCount() const { return _renderGroups.size(); }
    const RenderQueue& getRenderQueue(int renderQueueId) const { return _renderGroups[renderQueueId]; }
    bool usesVAO() const { return _useVAO; }

protected:
    // A quad command's share of the buffer: a command larger than the
    // buffer is drawn in several batches.
    struct BatchEntry {
        QuadCommand* command;
        int quadCount;
    };

    void fillQuadIndices();
    void setupBuffers();
    void setupBuffersWithVAO();
    void setupBuffersWithoutVAO();
    void setVertexLayout();

    // Marks the root queue's draws that nothing of will be seen (off the
    // window, or under a later opaque draw), so that the visit skips them.
    void findHiddenDraws();
    // findHiddenDraws for the root commands from `from` to `to` as though
    // they were the whole frame; whether they cover the window.
    bool findHiddenWithin(std::size_t from, std::size_t to, const Rect& window);
    // After findHiddenDraws found the frame's hidden draws whole: finds
    // them on each side of the split instead, when the draws above it hide
    // or cut none below it; false, the frame left unsplit, otherwise.
    bool splitAt(std::size_t split, const Rect& window);
    // Whether a picture kept from an earlier frame stands for this one's
    // first draws, or this frame keeps one; once a frame.
    void decideBackdrop(const Rect& window);
    void drawBackdrop();
    void captureBackdrop();
    // How many of this frame's first commands are the last frame's first.
    std::size_t sameAsLast() const;
    void visitRenderQueue(int renderQueueId);
    void describeRenderQueue(int renderQueueId, FrameSignature& signature);
    void describeCommand(RenderCommand* command, FrameSignature& signature);
    // Where the command can draw; false for the whole window. A custom
    // command's area is its drawn area, else what its description gave.
    static bool areaOf(const RenderCommand* command, const FrameSignature& signature, Rect& area);
    // A root quad command described by the quads it draws, in world space
    // as the batch receives them, kept for render() to draw from rather than
    // move again; false when it can touch the whole window, else its area.
    bool describeRootQuads(QuadCommand* command, std::size_t rootIndex, FrameSignature& signature, Rect& area);
    void addMaterialPrint(const QuadCommand* command, FrameSignature& signature);
    // Where the command's quads, as describe() moved them to world space,
    // begin in the world store; SIZE_MAX when not described since the
    // queues last changed.
    std::size_t describedWorldQuads(const QuadCommand* command, std::size_t rootIndex) const;
    void sortQueues();
    // Runs the command, in the parts left in view when it has them (by its
    // index in the root queue; SIZE_MAX for another queue's).
    void executeCustom(CustomCommand* command, std::size_t rootIndex);
    // worldBegin: where the command's quads lie in world space in the
    // world store, or SIZE_MAX.
    void addQuads(QuadCommand* command, std::size_t worldBegin = SIZE_MAX);
    // The batch's quads: the world store's own while the batch is one run
    // of it, else the batch buffer.
    const Quad* batchQuads() const { return _batchInWorld != SIZE_MAX ? &_worldQuads[_batchInWorld] : _quads.data(); }
    // Adds the command's quads, in the parts left in view when it has them
    // (by its index in the root queue; SIZE_MAX for another queue's): then
    // drawn on their own, once a part under its scissor box.
    void addQuadsInView(QuadCommand* command, std::size_t rootIndex);
    void endMeshBatch();
    void flush();
    void drawBatchedQuads();
    void uploadQuads();
    void drawPending(int start, int count);

    std::vector<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    std::uint32_t _lastMaterialId = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<BatchEntry> _batchedCommands;
    std::vector<char> _hidden;               // by index in the root queue, for this frame
    std::vector<VisiblePart> _visibleParts;  // of the root queue's commands drawn in parts, this frame
    std::vector<Rect> _partsOfOne;
    std::vector<Rect> _stackedPartsOfOne;
    std::vector<const VisiblePart*> _stackedOfOne;
    // While not empty, the batch draws once each of these world rectangles,
    // under its scissor box: the parts of the one quad command it holds.
    std::vector<Rect> _scissorParts;
    bool _quadsInParts = false;  // some quad command of this frame's root queue has parts
    bool _drawsInParts = true;
    bool _leavesOutDraws = true;
    bool _samplesNearestOnPixels = true;
    bool _queuesSorted = false;
    bool _hiddenFound = false;  // findHiddenDraws has run for this frame
    bool _windowCovered = false;
    std::vector<Quad> _quads;
    std::vector<GLushort> _indices;
    GLuint _quadVAO = 0;
    GLuint _buffersVBO[2] = {0, 0};  // vertices, indices
    int _numberQuads = 0;
    bool _glViewAssigned = false;
    bool _useVAO = false;
    int _drawnBatches = 0;
    int _drawnVertices = 0;
    bool _measuresFill = false;
    bool _clearNoted = false;
    double _fillAhead = 0.0;
    bool _drawsPart = false;
    Rect _drawnPart;
    PixelBox _drawnPixels;
    FillMeter _fillMeter;
    std::vector<CommandPrint> _commandPrints;
    // The picture of the frame's bottom draws, and what decides it: the
    // last frame's command digests, where this one lies, and this frame's
    // verdict (how many first draws the kept picture stands for, or after
    // how many draws it is copied).
    Backdrop _backdrop;
    std::vector<std::uint64_t> _lastDigests;
    FramePlace _framePlace;
    bool _framePlaced = false;
    bool _keepsBackdrop = false;
    bool _backdropDecided = false;
    // Whether this frame's render may copy a picture: only its first
    // decision may.
    bool _backdropMayCopy = true;
    std::size_t _backdropHeld = 0;
    std::size_t _backdropCopiedAfter = 0;
    // This frame's render, as findHiddenDraws left it: draws the kept
    // picture first, or copies the picture before that root command.
    bool _drawingBackdrop = false;
    std::size_t _copyingBefore = 0;
    std::size_t _backdropDrawsLastFrame = 0;
    // A frame drawn in part, then whole again by a check: what the kept
    // picture stood for was counted from its part.
    bool _redrawnWhole = false;
    RenderQueue _partQueue;
    std::vector<char> _partHidden;
    std::vector<VisiblePart> _partParts;
    std::vector<char> _unsplitHidden;
    std::vector<VisiblePart> _unsplitParts;
    // The root quad commands' quads in world space, as describe() signed
    // them; by root index, where each command's begin (SIZE_MAX: none) and
    // the quads and count it had. Dropped when a command is queued or the
    // queues are emptied, so render() never copies what a later visit
    // changed.
    struct DescribedQuads {
        std::size_t begin = SIZE_MAX;
        const Quad* quads = nullptr;
        ssize_t count = 0;
    };
    std::vector<Quad> _worldQuads;
    std::size_t _worldQuadCount = 0;
    // What a root quad command draws with besides its quads (texture and
    // its contents, blend, program state and its values, the untinted
    // program), described once for each run of commands that share it and
    // signed by that description's digest: within one describe() nothing
    // those read can change, so the same texture, blend, state and flag
    // describe alike. Reset at every describe().
    struct MaterialPrint {
        bool valid = false;
        GLuint texture = 0;
        BlendFactors blend = BlendFactors::DISABLED;
        GLProgramState* state = nullptr;
        bool untinted = false;
        bool undescribed = false;
        std::uint64_t digest = 0;
    };
    MaterialPrint _materialPrint;
    std::unique_ptr<FrameSignature> _materialSignature;
    std::vector<DescribedQuads> _describedQuads;
    // While every quad batched since the last draw is a run of the world
    // store, in the store's order (the commands of a root queue described
    // and drawn alike), the batch is drawn from there where it starts,
    // not copied: SIZE_MAX when the batch is in _quads.
    std::size_t _batchInWorld = SIZE_MAX;
    RefPtr<GroupCommandManager> _groupCommandManager;
};

}  // namespace engine
