#include "engine/core/GLViewProtocol.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

GLViewProtocol::DesignResolutionObserver& designResolutionObserver() {
    static GLViewProtocol::DesignResolutionObserver observer;
    return observer;
}

// Truncates toward zero like a cast, but a value outside the int range
// (or NaN) must not reach the cast, where it is undefined.
GLint truncateToGLint(float value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0f) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    return static_cast<GLint>(value);
}

}  // namespace

GLViewProtocol::GLViewProtocol() : _scaleX(1.0f), _scaleY(1.0f), _resolutionPolicy(ResolutionPolicy::NO_POLICY) {}

GLViewProtocol::~GLViewProtocol() = default;

void GLViewProtocol::setDesignResolutionObserver(DesignResolutionObserver observer) {
    designResolutionObserver() = std::move(observer);
}

void GLViewProtocol::pollInputEvents() {}

const Size& GLViewProtocol::getFrameSize() const { return _screenSize; }

void GLViewProtocol::setFrameSize(float width, float height) {
    _designResolutionSize = _screenSize = Size(width, height);
}

Size GLViewProtocol::getVisibleSize() const {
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
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

const Size& GLViewProtocol::getDesignResolutionSize() const { return _designResolutionSize; }

void GLViewProtocol::updateDesignResolutionSize() {
    const float frameWidth = _screenSize.width;
    const float frameHeight = _screenSize.height;
    if (!(frameWidth > 0.0f && frameHeight > 0.0f && _designResolutionSize.width > 0.0f &&
          _designResolutionSize.height > 0.0f)) {
        return;
    }

    _scaleX = frameWidth / _designResolutionSize.width;
    _scaleY = frameHeight / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER: _scaleX = _scaleY = std::max(_scaleX, _scaleY); break;
        case ResolutionPolicy::SHOW_ALL: _scaleX = _scaleY = std::min(_scaleX, _scaleY); break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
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
    _viewPortRect.setRect((frameWidth - viewPortWidth) / 2.0f, (frameHeight - viewPortHeight) / 2.0f, viewPortWidth,
                          viewPortHeight);

    if (const auto& observer = designResolutionObserver()) observer(this);
}

void GLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    glViewport(truncateToGLint(x * _scaleX + _viewPortRect.origin.x),
               truncateToGLint(y * _scaleY + _viewPortRect.origin.y), truncateToGLint(w * _scaleX),
               truncateToGLint(h * _scaleY));
}

void GLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(truncateToGLint(x * _scaleX + _viewPortRect.origin.x),
              truncateToGLint(y * _scaleY + _viewPortRect.origin.y), truncateToGLint(w * _scaleX),
              truncateToGLint(h * _scaleY));
}

bool GLViewProtocol::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

Rect GLViewProtocol::getScissorRect() const {
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

void GLViewProtocol::setViewName(const std::string& viewName) { _viewName = viewName; }

}  // namespace engine
