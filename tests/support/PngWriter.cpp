/*
 * Passes the picture to the screenshot encoder and keeps only its success flag, dropping the error
 * text.
 */
#include "PngWriter.h"

#include "tools/screenshot/PngFile.h"

namespace testing_support {

bool writePng(const std::string& path, const Pixels& pixels) {
    std::string error;
    return screenshot::writePng(path, pixels.width, pixels.height, pixels.rgba, &error);
}

}  // namespace testing_support
