#include "tools/screenshot/PngFile.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>

#include "engine/platform/linux/RegularFile.h"

namespace screenshot {

namespace {

// libpng reports errors by jumping back here; nothing in this frame changes
// after the jump point.
bool writeRows(png_structp png, png_infop info, std::FILE* file, int width, int height,
               const std::vector<std::uint8_t>& rgba) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int row = 0; row < height; ++row) png_write_row(png, &rgba[static_cast<std::size_t>(row) * rowBytes]);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        *error = "no pixels to write";
        return false;
    }
    const int fd = engine::platform::openRegularFileForWriting(path, error);
    if (fd < 0) return false;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        *error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = png != nullptr && info != nullptr && writeRows(png, info, file, width, height, rgba);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = "cannot write " + path;
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace screenshot
