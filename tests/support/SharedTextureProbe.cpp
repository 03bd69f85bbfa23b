#include "SharedTextureProbe.h"

#include <GLES2/gl2.h>

#include <thread>

#include "HeadlessGL.h"

namespace testing_support {

SharedTextureProbe probeSharedTexture(engine::GLWorkerContext& context) {
    SharedTextureProbe probe;
    GLuint name = 0;
    std::thread worker([&] {
        probe.madeCurrent = context.makeCurrent();
        if (probe.madeCurrent) {
            const unsigned char texels[2 * 2 * 4] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255};
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            glBindTexture(GL_TEXTURE_2D, 0);
            glFinish();
        }
        context.close();
    });
    worker.join();
    if (name == 0) return probe;

    GLint before = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        const Pixels pixels = readPixels(0, 0, 2, 2);
        // Rows are read from the bottom: the texture's first row is the lower.
        probe.first = pixels.at(0, 1);
        probe.last = pixels.at(1, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(before));
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &name);
    return probe;
}

}  // namespace testing_support
