/*
 * Fits a design-sized picture into the surface, narrows GL's scissor box, and turns the platform's
 * finger reports into touch events. The scales and viewport rectangle computed by
 * updateDesignResolutionSize are the shared ground: drawing multiplies by the scale and adds the
 * viewport origin, and touches go the opposite way. Scissor calls keep two facts apart, whether a
 * frame-wide box is in force and whether a clip is on inside it, because the first keeps GL's
 * scissor test enabled without the second. Touch state belongs to the process rather than to one
 * view, and a finger holds its slot from begin until end or cancel.
 */
#include "engine/core/GLViewProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventTouch.h"
#include "engine/core/Touch.h"
#include "engine/render/GL.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// One observer serves the whole process. Being a function-local static, it is constructed on first
// use, so it can be installed even while other statics are still being initialised.
GLViewProtocol::DesignResolutionObserver& designResolutionObserver() {
    static GLViewProtocol::DesignResolutionObserver observer;
    return observer;
}

// Truncates toward zero like a cast, but a value outside the int range
// (or NaN) must not reach the cast, where it is undefined.
GLint truncateToGLint(float value) {
    // NaN has to be caught first: both range comparisons below are false for it, so it would fall
    // through to the cast.
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0f) return INT32_MIN;
    // The bound is 2^31 because INT32_MAX itself has no exact float; the largest float below 2^31
    // still fits the cast.
    if (value >= 2147483648.0f) return INT32_MAX;
    return static_cast<GLint>(value);
}

// The touches that are down, for the whole process: one slot per finger, a
// bit per slot in use, and the platform's identity of each finger.
Touch* g_touches[EventTouch::MAX_TOUCHES] = {};
// Bit n is set while slot n is taken. EventTouch::MAX_TOUCHES must not exceed the number of bits
// in an unsigned, or the shifts below are undefined.
unsigned g_indexBitsUsed = 0;
std::map<std::intptr_t, int>& touchIdToSlot() {
    static std::map<std::intptr_t, int> map;
    return map;
}

// Hands out the lowest free slot, so numbers are reused: with 0 and 1 down, lifting 0 makes the
// next finger 0 again. Returns -1 when no slot is free.
int takeFreeSlot() {
    for (int slot = 0; slot < EventTouch::MAX_TOUCHES; ++slot) {
        const unsigned bit = 1u << slot;
        if ((g_indexBitsUsed & bit) == 0) {
            g_indexBitsUsed |= bit;
            return slot;
        }
    }
    return -1;
}

void freeSlot(int slot) { g_indexBitsUsed &= ~(1u << slot); }

void dispatchTouchEvent(EventTouch& event) {
    // Without a director there is nobody to tell; making one here would
    // start the whole engine from a stray touch.
    Director* director = Director::peekInstance();
    if (director != nullptr && director->getEventDispatcher() != nullptr) {
        director->getEventDispatcher()->dispatchEvent(&event);
    }
}

bool hasTouchArrays(int num, const std::intptr_t* ids, const float* xs, const float* ys) {
    return num > 0 && ids != nullptr && xs != nullptr && ys != nullptr;
}

}  // namespace

// Scales start at 1 so that the divisions by them are defined before a design resolution has been
// set.
GLViewProtocol::GLViewProtocol() : _scaleX(1.0f), _scaleY(1.0f), _resolutionPolicy(ResolutionPolicy::NO_POLICY) {}

GLViewProtocol::~GLViewProtocol() = default;

// Replaces the previous observer without calling the new one; it first runs at the next completed
// updateDesignResolutionSize. An empty observer turns the notification off.
void GLViewProtocol::setDesignResolutionObserver(DesignResolutionObserver observer) {
    designResolutionObserver() = std::move(observer);
}

void GLViewProtocol::pollInputEvents() {}

const Size& GLViewProtocol::getFrameSize() const { return _screenSize; }

// Also resets the design size to the frame's. Scales and viewport stay as they were until
// updateDesignResolutionSize runs, so a design resolution is set after the frame size.
void GLViewProtocol::setFrameSize(float width, float height) {
    _designResolutionSize = _screenSize = Size(width, height);
}

Size GLViewProtocol::getVisibleSize() const {
    // Only NO_BORDER lets the design area run past the frame. With a 1000x600 frame and a 400x300
    // design the scale is 2.5, so 400x240 units are visible, starting at (0, 30).
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLViewProtocol::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2.0f,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2.0f);
    }
    return Vec2(0.0f, 0.0f);
}

Rect GLViewProtocol::getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }

void GLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    // A zero side leaves both the old size and the old policy in place.
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

const Size& GLViewProtocol::getDesignResolutionSize() const { return _designResolutionSize; }

void GLViewProtocol::updateDesignResolutionSize() {
    const float frameWidth = _screenSize.width;
    const float frameHeight = _screenSize.height;
    // Written as a negated conjunction so that a NaN side also returns here. Past this point the
    // divisors are positive.
    if (!(frameWidth > 0.0f && frameHeight > 0.0f && _designResolutionSize.width > 0.0f &&
          _designResolutionSize.height > 0.0f)) {
        return;
    }

    _scaleX = frameWidth / _designResolutionSize.width;
    _scaleY = frameHeight / _designResolutionSize.height;

    // For a 1000x600 frame and a 400x300 design the raw scales are 2.5 and 2. NO_BORDER takes 2.5
    // for both and overflows vertically, SHOW_ALL takes 2 and leaves bars, and EXACT_FIT keeps the
    // two apart and stretches.
    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER: _scaleX = _scaleY = std::max(_scaleX, _scaleY); break;
        case ResolutionPolicy::SHOW_ALL: _scaleX = _scaleY = std::min(_scaleX, _scaleY); break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            // The stored design width is overwritten: 400 becomes 500 in the example above.
            // Rounding up makes the viewport cover the frame, at worst overhanging it by less than
            // one unit.
            _designResolutionSize.width = std::ceil(frameWidth / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(frameHeight / _scaleY);
            break;
        case ResolutionPolicy::EXACT_FIT:
        case ResolutionPolicy::NO_POLICY: break;
    }

    const float viewPortWidth = _designResolutionSize.width * _scaleX;
    const float viewPortHeight = _designResolutionSize.height * _scaleY;
    // Centres the viewport. The origin is negative when the picture overflows, y = -75 for
    // NO_BORDER above, and positive when there are bars, x = 100 for SHOW_ALL.
    _viewPortRect.setRect((frameWidth - viewPortWidth) / 2.0f, (frameHeight - viewPortHeight) / 2.0f, viewPortWidth,
                          viewPortHeight);

    // Runs last, so the observer sees the finished scales, design size and viewport.
    if (const auto& observer = designResolutionObserver()) observer(this);
}

void GLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    glViewport(truncateToGLint(x * _scaleX + _viewPortRect.origin.x),
               truncateToGLint(y * _scaleY + _viewPortRect.origin.y), truncateToGLint(w * _scaleX),
               truncateToGLint(h * _scaleY));
}

// Truncates origin and size separately, as setViewPortInPoints does, so equal arguments give equal
// boxes when no frame box narrows them. The edges are 64-bit because the sum of two GLints may not
// fit one.
void GLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    const std::int64_t left = truncateToGLint(x * _scaleX + _viewPortRect.origin.x);
    const std::int64_t bottom = truncateToGLint(y * _scaleY + _viewPortRect.origin.y);
    setScissorEdges(left, bottom, left + truncateToGLint(w * _scaleX), bottom + truncateToGLint(h * _scaleY));
}

// Takes edges rather than sizes because intersecting is then a max and a min. With a frame box
// spanning x 100 to 300, a clip from 50 to 150 becomes 100 to 150, width 50. A clip from 350 to
// 400 ends up with right 300 below left 350, and the width is held at 0, since glScissor rejects
// negative sizes.
void GLViewProtocol::setScissorEdges(std::int64_t left, std::int64_t bottom, std::int64_t right, std::int64_t top) {
    if (_frameScissorOn) {
        // Within the frame's box: what lies outside it keeps the picture on
        // screen.
        left = std::max<std::int64_t>(left, _frameScissor[0]);
        bottom = std::max<std::int64_t>(bottom, _frameScissor[1]);
        right = std::min<std::int64_t>(right, static_cast<std::int64_t>(_frameScissor[0]) + _frameScissor[2]);
        top = std::min<std::int64_t>(top, static_cast<std::int64_t>(_frameScissor[1]) + _frameScissor[3]);
    }
    // Each edge within a GLint's range, and so each size.
    const auto clamped = [](std::int64_t value) {
        return std::clamp<std::int64_t>(value, std::numeric_limits<GLint>::min(), std::numeric_limits<GLint>::max());
    };
    glScissor(static_cast<GLint>(clamped(left)), static_cast<GLint>(clamped(bottom)),
              static_cast<GLint>(clamped(std::max<std::int64_t>(right - left, 0))),
              static_cast<GLint>(clamped(std::max<std::int64_t>(top - bottom, 0))));
}

bool GLViewProtocol::isScissorEnabled() {
    // Under a frame box the GL test stays enabled with no clip set, so GL's own answer would be
    // misleading.
    if (_frameScissorOn) return _clipOn;
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

void GLViewProtocol::enableScissor() {
    _clipOn = true;
    glEnable(GL_SCISSOR_TEST);
}

// Under a frame box the test must stay on, or later drawing would spill outside it; ending the
// clip means widening back to the frame box.
void GLViewProtocol::disableScissor() {
    _clipOn = false;
    if (_frameScissorOn) {
        glScissor(_frameScissor[0], _frameScissor[1], _frameScissor[2], _frameScissor[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// Takes GL pixels, not design units. Besides applying the box, it grows a union kept as left,
// bottom, right and top edges: 20x20 at (10, 10) followed by 10x10 at (50, 0) gives the edges 10,
// 0, 60, 30.
void GLViewProtocol::setFrameScissor(int x, int y, int width, int height) {
    _frameScissorOn = true;
    _clipOn = false;
    _frameScissor[0] = x;
    _frameScissor[1] = y;
    _frameScissor[2] = std::max(width, 0);
    _frameScissor[3] = std::max(height, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(_frameScissor[0], _frameScissor[1], _frameScissor[2], _frameScissor[3]);
    const int edges[4] = {x, y, x + _frameScissor[2], y + _frameScissor[3]};
    // The first box since the last takeFrameBoxes replaces the old edges instead of merging with
    // them.
    if (!_frameBoxesSet) {
        std::copy(edges, edges + 4, _frameBoxes);
        _frameBoxesSet = true;
        return;
    }
    _frameBoxes[0] = std::min(_frameBoxes[0], edges[0]);
    _frameBoxes[1] = std::min(_frameBoxes[1], edges[1]);
    _frameBoxes[2] = std::max(_frameBoxes[2], edges[2]);
    _frameBoxes[3] = std::max(_frameBoxes[3], edges[3]);
}

// Converts the union from edges to origin and size, so the example gives 10, 0, 50, 30, and starts
// a new union. When no box was set since the last call, the output is left untouched.
bool GLViewProtocol::takeFrameBoxes(int box[4]) {
    if (!_frameBoxesSet) return false;
    _frameBoxesSet = false;
    box[0] = _frameBoxes[0];
    box[1] = _frameBoxes[1];
    box[2] = _frameBoxes[2] - _frameBoxes[0];
    box[3] = _frameBoxes[3] - _frameBoxes[1];
    return true;
}

// Rounds each edge to the nearest pixel instead of truncating origin and size, so neighbouring
// parts share their border. At scale 1.5 and origin 0, parts spanning 1 to 3 and 3 to 5 become
// pixels 2 to 5 and 5 to 8.
void GLViewProtocol::setPartScissor(const Rect& part) {
    const auto edge = [](float points, float scale, float origin) -> std::int64_t {
        const double pixels = static_cast<double>(points) * scale + origin;
        if (std::isnan(pixels)) return 0;
        // The 1e9 bound keeps an edge, and the difference of two edges, within a GLint.
        return std::llround(std::clamp(pixels, -1e9, 1e9));
    };
    // The clip flag is not touched, so under a frame box isScissorEnabled does not report a part
    // as a clip. endPartScissor undoes this.
    if (!_frameScissorOn) glEnable(GL_SCISSOR_TEST);
    setScissorEdges(
        edge(part.getMinX(), _scaleX, _viewPortRect.origin.x), edge(part.getMinY(), _scaleY, _viewPortRect.origin.y),
        edge(part.getMaxX(), _scaleX, _viewPortRect.origin.x), edge(part.getMaxY(), _scaleY, _viewPortRect.origin.y));
}

void GLViewProtocol::endPartScissor() {
    if (_frameScissorOn) {
        glScissor(_frameScissor[0], _frameScissor[1], _frameScissor[2], _frameScissor[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// The union of boxes survives this call, so takeFrameBoxes can still be called afterwards.
void GLViewProtocol::clearFrameScissor() {
    _frameScissorOn = false;
    _clipOn = false;
    glDisable(GL_SCISSOR_TEST);
}

// Reads the box back from GL, so the result is what was really applied: whole pixels, already cut
// to the frame box if there is one.
Rect GLViewProtocol::getScissorRect() const {
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

void GLViewProtocol::setViewName(const std::string& viewName) { _viewName = viewName; }

// --------------------------------------------------------------- touches

void GLViewProtocol::handleTouchesBegin(int num, std::intptr_t ids[], float xs[], float ys[]) {
    if (!hasTouchArrays(num, ids, xs, ys)) return;
    EventTouch touchEvent;
    auto& slots = touchIdToSlot();
    for (int i = 0; i < num; ++i) {
        // A finger already down keeps its slot and Touch; a repeated begin for it is dropped.
        if (slots.count(ids[i]) != 0) continue;
        const int slot = takeFreeSlot();
        if (slot < 0) continue;  // all fingers in use: this one is ignored

        Touch* touch = new Touch();  // its one reference is the slot's
        g_touches[slot] = touch;
        // Surface pixels to design units: with scale 2 and viewport origin 100, pixel 300 becomes
        // 100.
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        slots.emplace(ids[i], slot);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) return;
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouchEvent(touchEvent);
}

void GLViewProtocol::handleTouchesMove(int num, std::intptr_t ids[], float xs[], float ys[]) {
    if (!hasTouchArrays(num, ids, xs, ys)) return;
    EventTouch touchEvent;
    auto& slots = touchIdToSlot();
    for (int i = 0; i < num; ++i) {
        auto found = slots.find(ids[i]);
        // Covers fingers that got no slot when they began: their moves and ends are skipped as
        // well.
        if (found == slots.end()) continue;
        Touch* touch = g_touches[found->second];
        if (touch == nullptr) continue;
        touch->setTouchInfo(found->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) return;
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouchEvent(touchEvent);
}

void GLViewProtocol::handleTouchesEnd(int num, std::intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLViewProtocol::handleTouchesCancel(int num, std::intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

// Shared by end and cancel, which differ only in the event code.
void GLViewProtocol::handleTouchesOfEndOrCancel(int code, int num, std::intptr_t ids[], float xs[], float ys[]) {
    if (!hasTouchArrays(num, ids, xs, ys)) return;
    EventTouch touchEvent;
    auto& slots = touchIdToSlot();
    for (int i = 0; i < num; ++i) {
        auto found = slots.find(ids[i]);
        if (found == slots.end()) continue;
        const int slot = found->second;
        Touch* touch = g_touches[slot];
        if (touch != nullptr) {
            touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                                (ys[i] - _viewPortRect.origin.y) / _scaleY);
            touchEvent.addTouch(touch);
        }
        // The slot is released before dispatch, so a touch begun from inside a listener can
        // already reuse it. The Touch object stays alive through its reference, which is dropped
        // after the dispatch.
        g_touches[slot] = nullptr;
        freeSlot(slot);
        slots.erase(found);
    }
    if (touchEvent.getTouches().empty()) return;
    // Listeners may rewrite the event's list; the slots' references are these.
    const std::vector<Touch*> finished = touchEvent.getTouches();
    touchEvent.setEventCode(static_cast<EventTouch::EventCode>(code));
    dispatchTouchEvent(touchEvent);
    // A listener that keeps a touch past its end retains it.
    for (Touch* touch : finished) touch->release();
}

void GLViewProtocol::cancelAllTouches() {
    // Copied out first because handleTouchesCancel erases entries from the very map being walked
    // here.
    std::vector<std::intptr_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    for (const auto& [identity, slot] : touchIdToSlot()) {
        const Touch* touch = g_touches[slot];
        if (touch == nullptr) continue;
        // Back to surface pixels, so the cancel report lands where the touch was.
        ids.push_back(identity);
        xs.push_back(touch->getLocationInView().x * _scaleX + _viewPortRect.origin.x);
        ys.push_back(touch->getLocationInView().y * _scaleY + _viewPortRect.origin.y);
    }
    if (ids.empty()) return;
    handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
}

}  // namespace engine
