/*
 * Encodes pixel data to PNG in memory with libpng, then writes the finished bytes to a file, so an
 * encoding failure never touches the path. When libpng fails, keepError stores the message and
 * jumps back into encodeRows, which returns false; encodePng then frees the libpng structures and
 * drops the partial output.
 */
#include "tools/screenshot/PngFile.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/platform/linux/PosixFiles.h"
#include "engine/platform/linux/RegularFile.h"

namespace screenshot {

namespace {

// The io pointer is the vector encodeRows registered. libpng calls this many times per image, so
// each piece goes on the end.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

// libpng's errors come back here with its message; its warnings (a palette
// longer than the depth can index, say) do not stop the image.
[[noreturn]] void keepError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // libpng requires that an error handler never returns, so control leaves by the jump; the 1
    // makes setjmp return non-zero in encodeRows.
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Samples per pixel; a palette pixel is a single index, whatever its colour.
std::size_t channels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

// libpng reports errors by jumping back here; nothing in this frame changes
// after the jump point, and every C++ object lives in the caller.
bool encodeRows(png_structp png, png_infop info, const PngImage& image, png_bytepp rows,
                std::vector<std::uint8_t>* out) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bitDepth, image.colorType, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) {
        // png_color is three bytes, laid out as the triples are.
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(image.palette.data()),
                     static_cast<int>(image.palette.size() / 3));
    }
    if (!image.transparency.empty()) {
        png_set_tRNS(png, info, image.transparency.data(), static_cast<int>(image.transparency.size()), nullptr);
    }
    // The header, palette and transparency must all be set by now, since this call writes them out
    // ahead of the pixels. Rows are passed as a full array because an interlaced image is gone
    // over in several passes.
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool encodePng(const PngImage& image, std::vector<std::uint8_t>* out, std::string* error) {
    out->clear();
    // Bits are rounded up to whole bytes: 10 grey pixels at depth 1 are 10 bits, and (10 + 7) / 8
    // gives 2 bytes. A negative width wraps here, but the sign tests below reject it before the
    // result is compared.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(image.width) * channels(image.colorType) * static_cast<std::size_t>(image.bitDepth) +
         7) /
        8;
    if (image.width <= 0 || image.height <= 0 || image.bitDepth <= 0 ||
        image.samples.size() != rowBytes * static_cast<std::size_t>(image.height)) {
        *error = "the samples do not fill the rows";
        return false;
    }
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height; ++y) {
        rows.push_back(const_cast<png_bytep>(image.samples.data()) + static_cast<std::size_t>(y) * rowBytes);
    }
    std::string message;
    // libpng keeps the address of message for keepError, so the string has to outlive the
    // structure.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, keepError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool encoded = png != nullptr && info != nullptr && encodeRows(png, info, image, rows.data(), out);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Bytes appended before the failure are discarded. An empty message means libpng could not
    // create its structures and reported nothing.
    if (!encoded) {
        out->clear();
        *error = message.empty() ? "out of memory" : message;
    }
    return encoded;
}

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string* error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        *error = "no pixels to write";
        return false;
    }
    // The default colour type and depth already describe 8-bit RGBA, and samples only views the
    // caller's pixels without copying them.
    PngImage image;
    image.width = width;
    image.height = height;
    image.samples = rgba;
    std::vector<std::uint8_t> bytes;
    if (!encodePng(image, &bytes, error)) return false;

    const int fd = engine::platform::openRegularFileForWriting(path, error);
    if (fd < 0) return false;
    bool written = engine::platform::files::writeAll(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // errno is saved before close can overwrite it. A close that fails after a good write also
    // counts as a failure, but an earlier write error keeps its own cause.
    int cause = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written) {
        // A full disk or a size limit: no cut or empty picture is left.
        *error = "cannot write " + path + ": " + engine::platform::files::errorText(cause);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace screenshot
