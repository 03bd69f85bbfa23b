#pragma once

// Shared by the image test files: a replaceable device answer and a
// decode-from-bytes shortcut.

#include <set>
#include <vector>

#include "engine/render/Image.h"

namespace image_test {

// A 2 x 2 RGBA picture with distinct opaque pixels.
inline const std::vector<unsigned char> kRgba2x2 = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};

// Device answers chosen by the test; installed for the life of the object.
class FakeFormatSupport : public engine::ImageFormatSupport {
public:
    explicit FakeFormatSupport(std::set<engine::PixelFormat> kept = {}, bool npot = true)
        : kept(std::move(kept)), npot(npot) {
        engine::Image::setFormatSupport(this);
    }
    ~FakeFormatSupport() override { engine::Image::setFormatSupport(nullptr); }
    FakeFormatSupport(const FakeFormatSupport&) = delete;
    FakeFormatSupport& operator=(const FakeFormatSupport&) = delete;

    bool canKeepFormat(engine::PixelFormat format) const override { return kept.count(format) > 0; }
    bool supportsNPOT() const override { return npot; }

    std::set<engine::PixelFormat> kept;
    bool npot;
};

// Holds an image for one test and releases it.
struct Decoded {
    engine::Image* image = new engine::Image();
    bool ok = false;
    Decoded() = default;
    explicit Decoded(const std::vector<unsigned char>& bytes)
        : ok(image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()))) {}
    ~Decoded() { image->release(); }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    std::vector<unsigned char> pixels() const {
        return std::vector<unsigned char>(image->getData(), image->getData() + image->getDataLen());
    }
};

}  // namespace image_test
