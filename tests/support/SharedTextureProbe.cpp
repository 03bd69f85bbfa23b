/*
 * Uploads a 2x2 texture on a worker thread through the given context, then reads it back on the
 * calling thread, which shows whether the two contexts share textures. The calling thread needs
 * its own current GL context for the readback and the delete.
 */
#include "SharedTextureProbe.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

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
            // Waits until the upload has completed, so the other context does not read an
            // unfinished texture.
            glFinish();
        }
        context.close();
    });
    worker.join();
    // After the join, name can be read without a lock; it is still 0 if makeCurrent() failed.
    if (name == 0) return probe;

    const std::vector<std::uint8_t> rows = readTextureRows(name, 2, 2);
    if (rows.size() == 16) {
        const auto texel = [&](std::size_t at) {
            return (static_cast<std::uint32_t>(rows[at]) << 24) | (static_cast<std::uint32_t>(rows[at + 1]) << 16) |
                   (static_cast<std::uint32_t>(rows[at + 2]) << 8) | rows[at + 3];
        };
        // Packed as 0xRRGGBBAA: bytes 10, 20, 30, 255 give 0x0A141EFF. Offset 12 is the fourth
        // texel, at 4 bytes each.
        probe.first = texel(0);
        probe.last = texel(12);
    }
    glDeleteTextures(1, &name);
    return probe;
}

}  // namespace testing_support
