#include "engine/platform/linux/X11WindowCopy.h"
#include "engine/platform/linux/ExtensionList.h"

#include <EGL/egl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace engine::platform {

namespace {

// GLX entry points, looked up through the window system's GL loader: the
// engine links no desktop GL library.
using CopySubBuffer = void (*)(Display*, XID, int, int, int, int);
using QueryExtensionsString = const char* (*)(Display*, int);
using GetCurrentContext = void* (*)();

// The bit a colour mask starts at, and its width.
void maskShape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    if (mask == 0) return;
    while ((mask & 1UL) == 0) {
        mask >>= 1;
        ++*shift;
    }
    while ((mask & 1UL) != 0) {
        mask >>= 1;
        ++*bits;
    }
}

std::uint8_t channel(unsigned long pixel, int shift, int bits) {
    if (bits == 0) return 0;
    const unsigned long value = (pixel >> shift) & ((1UL << bits) - 1);
    return static_cast<std::uint8_t>(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1UL << bits) - 1));
}

// The window's parent and its children, bottom of the stack first; false
// when the server refuses.
bool queryTree(Display* display, Window window, Window* parent, std::vector<Window>* children) {
    Window root = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, parent, &list, &count) == 0) return false;
    if (children != nullptr) children->assign(list, list + count);
    if (list != nullptr) XFree(list);
    return true;
}

// Whether a window of the screen stacked above the window's top-level one
// (itself, or the frame a window manager put it in) covers part of the box
// (root coordinates). What the server holds for a covered part of a
// window is undefined: a read gives the window on top.
bool coveredFromAbove(Display* display, Window window, Window root, int left, int top, int width, int height) {
    Window topLevel = window;
    for (;;) {
        Window parent = 0;
        if (!queryTree(display, topLevel, &parent, nullptr)) return false;
        if (parent == root || parent == 0) break;
        topLevel = parent;
    }
    Window parent = 0;
    std::vector<Window> stack;
    if (!queryTree(display, root, &parent, &stack)) return false;
    const auto self = std::find(stack.begin(), stack.end(), topLevel);
    if (self == stack.end()) return false;
    for (auto above = self + 1; above != stack.end(); ++above) {
        XWindowAttributes other;
        if (XGetWindowAttributes(display, *above, &other) == 0 || other.map_state != IsViewable) continue;
        const int border = other.border_width;
        if (other.x < left + width && left < other.x + other.width + 2 * border && other.y < top + height &&
            top < other.y + other.height + 2 * border) {
            return true;
        }
    }
    return false;
}

}  // namespace

struct X11WindowCopy::Impl {
    Display* display = nullptr;
    Window window = 0;
    CopySubBuffer copySubBuffer = nullptr;
};

std::unique_ptr<X11WindowCopy> X11WindowCopy::forCurrentContext(SDL_Window* window) {
    // An EGL context presents through EGL, whatever the window.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    const auto current = reinterpret_cast<GetCurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    const auto query = reinterpret_cast<QueryExtensionsString>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    const auto copy = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    if (current == nullptr || query == nullptr || copy == nullptr || current() == nullptr) return nullptr;
    Display* display = info.info.x11.display;
    if (!listsExtension(query(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer")) return nullptr;
    std::unique_ptr<X11WindowCopy> result(new X11WindowCopy());
    result->_impl = std::make_unique<Impl>();
    result->_impl->display = display;
    result->_impl->window = info.info.x11.window;
    result->_impl->copySubBuffer = copy;
    return result;
}

X11WindowCopy::~X11WindowCopy() = default;

void X11WindowCopy::copy(const SurfaceBox& box) {
    if (box.width <= 0 || box.height <= 0) return;
    _impl->copySubBuffer(_impl->display, _impl->window, box.x, box.y, box.width, box.height);
}

bool X11WindowCopy::readShown(const SurfaceBox& box, SurfaceBox* read, std::vector<std::uint8_t>* rgba) {
    Display* display = _impl->display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, _impl->window, &attributes) == 0 || attributes.map_state != IsViewable) {
        return false;
    }
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, _impl->window, attributes.root, 0, 0, &rootX, &rootY, &child);
    // Only what lies on the screen can be read (the server refuses the
    // rest), in the window's own top-down pixels.
    const int top = attributes.height - (box.y + box.height);
    const int left = std::max({box.x, 0, -rootX});
    const int right = std::min({box.x + box.width, attributes.width, WidthOfScreen(attributes.screen) - rootX});
    const int upper = std::max({top, 0, -rootY});
    const int lower = std::min({top + box.height, attributes.height, HeightOfScreen(attributes.screen) - rootY});
    if (right <= left || lower <= upper) return false;
    const int width = right - left;
    const int height = lower - upper;
    if (coveredFromAbove(display, _impl->window, attributes.root, rootX + left, rootY + upper, width, height)) {
        return false;
    }
    XImage* image = XGetImage(display, _impl->window, left, upper, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    int shifts[3];
    int bits[3];
    maskShape(image->red_mask, &shifts[0], &bits[0]);
    maskShape(image->green_mask, &shifts[1], &bits[1]);
    maskShape(image->blue_mask, &shifts[2], &bits[2]);
    // Four bytes a pixel in this machine's order, as a local server
    // gives it, are read as words; anything else pixel by pixel.
    const bool little = [] {
        const std::uint16_t one = 1;
        std::uint8_t first = 0;
        std::memcpy(&first, &one, 1);
        return first == 1;
    }();
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == (little ? LSBFirst : MSBFirst);
    rgba->resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
        // GL's rows run from the bottom up.
        std::uint8_t* out =
            rgba->data() + static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width) * 4;
        const char* line = image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line;
        for (int column = 0; column < width; ++column, out += 4) {
            unsigned long pixel = 0;
            if (direct) {
                std::uint32_t word = 0;
                std::memcpy(&word, line + static_cast<std::ptrdiff_t>(column) * 4, 4);
                pixel = word;
            } else {
                pixel = XGetPixel(image, column, row);
            }
            for (int c = 0; c < 3; ++c) out[c] = channel(pixel, shifts[c], bits[c]);
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    *read = {left, attributes.height - lower, width, height};
    return true;
}

}  // namespace engine::platform
