/*
 * Stands between the engine and the GL driver: it defines GL entry points under their real names,
 * notes each call with its integer arguments, and passes it on to the next definition that the
 * dynamic linker finds. Forwarders on any thread append to one shared log under a mutex once
 * start() has emptied it and raised the recording flag. The reading functions take no lock, so
 * they belong after the GL work of other threads has ended. Draw and clear forwarders also hold
 * leak checking off while the driver runs.
 */
#include "GLCallLog.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>

namespace testing_support {

namespace {
// A worker thread's context calls GL too, while the main thread may.
std::atomic<bool> g_recording{false};
// Held while the log is cleared or appended to; calls(), count() and describe() read without it.
std::mutex g_logMutex;
// Built on first use, so the order in which static objects are initialised does not matter.
std::vector<GLCall>& log() {
    static std::vector<GLCall> calls;
    return calls;
}

void note(const char* name, std::initializer_list<long> args) {
    // Tested before the lock, so a call made while recording is off costs one atomic load. A call
    // that passes this test just before stop() may still be appended after it.
    if (!g_recording.load()) return;
    std::lock_guard<std::mutex> lock(g_logMutex);
    // The arguments are copied into a vector because the array behind an initializer_list ends
    // with the caller's statement.
    log().push_back({name, std::vector<long>(args), std::this_thread::get_id()});
}

// The driver's entry point of that name: the next definition after this
// program's own.
template <class Fn>
Fn next(const char* name) {
    // RTLD_NEXT starts the search after the object that holds this code. A default lookup of the
    // same name could find the forwarder itself, which would then call itself without end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

void GLCallLog::start() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    log().clear();
    // Raised only after the clear and under the same lock, so no call noted for the new recording
    // is wiped.
    g_recording = true;
}

// Leaves the entries in place, so a test can stop first and inspect afterwards.
void GLCallLog::stop() { g_recording = false; }

// This is the live log, not a copy: further recording may move its elements, and start() empties
// it.
const std::vector<GLCall>& GLCallLog::calls() { return log(); }

int GLCallLog::count(const std::string& name) {
    int n = 0;
    for (const GLCall& call : log()) n += call.name == name ? 1 : 0;
    return n;
}

int GLCallLog::count(const std::string& name, std::thread::id thread) {
    int n = 0;
    // Comparison binds tighter than &&, and && tighter than ?:, so both tests together choose
    // between 1 and 0.
    for (const GLCall& call : log()) n += call.name == name && call.thread == thread ? 1 : 0;
    return n;
}

std::string GLCallLog::describe() {
    std::string out;
    for (const GLCall& call : log()) {
        out += call.name + "(";
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            // Puts the separator before every argument but the first. GL constants show in
            // decimal: binding texture 7 to GL_TEXTURE_2D (0x0DE1) reads "glBindTexture(3553, 7)".
            if (i) out += ", ";
            out += std::to_string(call.args[i]);
        }
        out += ")\n";
    }
    return out;
}

}  // namespace testing_support

using testing_support::next;
using testing_support::note;

// Takes the parameter list and the argument list, each in its own parentheses, then the values to
// log. C linkage gives the function the plain symbol that GL callers link to. The driver's
// function is looked up once, at the first call, and a static local makes that lookup thread-safe.
// Nothing is returned, so only void entry points fit.
#define FORWARD(name, params, args, ...)                               \
    extern "C" GL_APICALL void GL_APIENTRY name params {               \
        note(#name, {__VA_ARGS__});                                    \
        static const auto fn = next<void(GL_APIENTRY*) params>(#name); \
        fn args;                                                       \
    }

// Mesa's software rasteriser keeps two small blocks from inside its draw and
// scissored clear calls, allocated by generated code whose stack no
// suppression can name. Leak checking pauses for the driver's own work in
// those calls only; nothing of the engine runs inside them.
//
// The pause functions exist only where a leak checker is linked in (the
// address-sanitizer builds); declared weak, they are null in every other
// build (plain, release, thread-sanitizer), which then has nothing to pause.
extern "C" {
void __lsan_disable() __attribute__((weak));
void __lsan_enable() __attribute__((weak));
}

namespace testing_support {
namespace {
// Ties the pause to a scope so that each disable is matched by an enable on the same thread. A
// copy would enable a second time, hence the deleted copy operations.
struct LeakCheckPause {
    LeakCheckPause() {
        if (__lsan_disable) __lsan_disable();
    }
    ~LeakCheckPause() {
        if (__lsan_enable) __lsan_enable();
    }
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};
}  // namespace
}  // namespace testing_support

// Like FORWARD, but the pause begins only after the note and the symbol lookup, so memory that the
// log allocates stays under leak checking. It ends as the function returns.
#define FORWARD_UNCHECKED(name, params, args, ...)                     \
    extern "C" GL_APICALL void GL_APIENTRY name params {               \
        note(#name, {__VA_ARGS__});                                    \
        static const auto fn = next<void(GL_APIENTRY*) params>(#name); \
        testing_support::LeakCheckPause pause;                         \
        fn args;                                                       \
    }

// Tests index the logged values, so their order matters. glTexImage2D logs target, level, width,
// height, while glTexSubImage2D has x and y before the size, which moves width from index 2 to 4.
// glDeleteTextures logs the count and only the first name, or 0 for an empty list. glBufferData
// ends with 1 when data is given and 0 when it is null.
FORWARD(glUseProgram, (GLuint program), (program), static_cast<long>(program))
FORWARD(glDeleteProgram, (GLuint program), (program), static_cast<long>(program))
FORWARD(glEnable, (GLenum cap), (cap), static_cast<long>(cap))
FORWARD(glDisable, (GLenum cap), (cap), static_cast<long>(cap))
FORWARD(glBlendFunc, (GLenum s, GLenum d), (s, d), static_cast<long>(s), static_cast<long>(d))
FORWARD(glActiveTexture, (GLenum unit), (unit), static_cast<long>(unit))
FORWARD(glBindTexture, (GLenum target, GLuint texture), (target, texture), static_cast<long>(target),
        static_cast<long>(texture))
FORWARD(glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures), static_cast<long>(n),
        n > 0 ? static_cast<long>(textures[0]) : 0L)
FORWARD(glTexImage2D,
        (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type,
         const void* pixels),
        (target, level, internal, w, h, border, format, type, pixels), static_cast<long>(target),
        static_cast<long>(level), static_cast<long>(w), static_cast<long>(h))
FORWARD(glTexSubImage2D,
        (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
         const void* pixels),
        (target, level, x, y, w, h, format, type, pixels), static_cast<long>(target), static_cast<long>(level),
        static_cast<long>(x), static_cast<long>(y), static_cast<long>(w), static_cast<long>(h))
FORWARD(glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value), static_cast<long>(target),
        static_cast<long>(name), static_cast<long>(value))
FORWARD(glEnableVertexAttribArray, (GLuint index), (index), static_cast<long>(index))
FORWARD(glDisableVertexAttribArray, (GLuint index), (index), static_cast<long>(index))
FORWARD(glVertexAttribPointer, (GLuint i, GLint size, GLenum type, GLboolean norm, GLsizei stride, const void* p),
        (i, size, type, norm, stride, p), static_cast<long>(i), static_cast<long>(size), static_cast<long>(type),
        static_cast<long>(norm), static_cast<long>(stride), static_cast<long>(reinterpret_cast<std::intptr_t>(p)))
FORWARD(glUniform1i, (GLint location, GLint v), (location, v), static_cast<long>(location), static_cast<long>(v))
FORWARD(glUniform1f, (GLint location, GLfloat v), (location, v), static_cast<long>(location))
FORWARD(glUniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y), static_cast<long>(location))
FORWARD(glUniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z), (location, x, y, z),
        static_cast<long>(location))
FORWARD(glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (location, x, y, z, w),
        static_cast<long>(location))
FORWARD(glUniform4fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v),
        static_cast<long>(location), static_cast<long>(count))
FORWARD(glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),
        (location, count, transpose, v), static_cast<long>(location), static_cast<long>(count))
FORWARD(glBindBuffer, (GLenum target, GLuint buffer), (target, buffer), static_cast<long>(target),
        static_cast<long>(buffer))
FORWARD(glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage),
        static_cast<long>(target), static_cast<long>(size), data ? 1L : 0L)
FORWARD(glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
        (target, offset, size, data), static_cast<long>(target), static_cast<long>(offset), static_cast<long>(size))
FORWARD_UNCHECKED(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
                  (mode, count, type, indices), static_cast<long>(mode), static_cast<long>(count),
                  static_cast<long>(type), static_cast<long>(reinterpret_cast<std::intptr_t>(indices)))
FORWARD_UNCHECKED(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count),
                  static_cast<long>(mode), static_cast<long>(first), static_cast<long>(count))
FORWARD_UNCHECKED(glClear, (GLbitfield mask), (mask), static_cast<long>(mask))
