// Linked into every test program: each frame a director keeps is drawn
// anyway and must give the picture it kept, or the running test fails with
// the frame's number.
#include <gtest/gtest.h>

#include "engine/scene/Director.h"

namespace {

void failKeptFrame(std::uint32_t frame) {
    ADD_FAILURE() << "frame " << frame << " kept a picture that differs from the scene it draws";
}

[[maybe_unused]] const bool g_checkOn = [] {
    engine::Director::setKeptFrameCheck(&failKeptFrame);
    return true;
}();

}  // namespace
