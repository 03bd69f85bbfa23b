#include "engine/platform/linux/GLView.h"

#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/platform/linux/Application.h"
#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/Settings.h"

namespace engine {

namespace {
constexpr platform::FrameSize kDefaultFrameSize{640, 1136};
}

GLView* GLView::createWithEAGLView(platform::GLSurface* surface) {
    auto* view = new (std::nothrow) GLView();
    if (view != nullptr && view->initWithEAGLView(surface)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLView* GLView::create(const std::string& viewName) {
    const platform::FrameSize size = platform::frameSizeSetting(kDefaultFrameSize);
    if (!platform::headlessRequested() && platform::isDisplayAvailable()) {
        if (GLView* view = createWindowed(viewName, size.width, size.height)) return view;
        engine::log("no window could be opened; drawing off screen");
    }
    return createHeadless(size.width, size.height);
}

GLView* GLView::createHeadless(int width, int height) {
    return createWithEAGLView(platform::openHeadlessSurface(width, height));
}

GLView* GLView::createWindowed(const std::string& name, int width, int height) {
    return createWithEAGLView(platform::openWindowSurface(name, width, height));
}

bool GLView::initWithEAGLView(platform::GLSurface* surface) {
    if (surface == nullptr) return false;
    _surface = surface;
    setFrameSize(static_cast<float>(surface->getPixelWidth()), static_cast<float>(surface->getPixelHeight()));
    platform::FrameTick::getInstance()->attachView(this);
    return true;
}

GLView::~GLView() {
    platform::FrameTick::getInstance()->detachView(this);
    ENGINE_SAFE_RELEASE(_surface);
}

void GLView::end() {
    // Only stopped, not destroyed: end() runs from inside a frame step
    // when the director tears itself down.
    platform::FrameTick* tick = platform::FrameTick::getInstance();
    tick->stopMainLoop();
    tick->detachView(this);
    ENGINE_SAFE_RELEASE_NULL(_surface);
}

bool GLView::isOpenGLReady() { return _surface != nullptr; }

void GLView::swapBuffers() {
    if (_surface != nullptr) _surface->present();
}

void GLView::setIMEKeyboardState(bool open) {
    if (_surface != nullptr && !_surface->isHeadless()) _surface->setTextInputActive(open);
}

void GLView::pollInputEvents() {
    if (_surface == nullptr) return;
    std::vector<platform::SurfaceEvent> events;
    _surface->pollEvents(events);
    for (const platform::SurfaceEvent& event : events) {
        Application* application = Application::getInstance();
        switch (event.type) {
            case platform::SurfaceEvent::Type::QUIT: _quitRequested = true; break;
            case platform::SurfaceEvent::Type::FOCUS_LOST:
                if (_inBackground) break;
                _inBackground = true;
                if (application != nullptr) application->applicationDidEnterBackground();
                break;
            case platform::SurfaceEvent::Type::FOCUS_GAINED:
                if (!_inBackground) break;
                _inBackground = false;
                if (application != nullptr) application->applicationWillEnterForeground();
                break;
        }
    }
}

float GLView::getContentScaleFactor() const { return _surface != nullptr ? _surface->getContentScaleFactor() : 1.0f; }

bool GLView::makeCurrent() { return _surface != nullptr && _surface->makeCurrent(); }

}  // namespace engine
